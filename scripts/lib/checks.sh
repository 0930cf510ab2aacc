# The checks of a built program (scripts/check-macos, scripts/check-windows): one line
# per check, the failed ones with their output below, a count at the end. Sourced.

passed=0
failed=0

# check DESCRIPTION COMMAND...: runs the command and reports it in one line, with the
# command's output below when it fails.
check() {
  local description=$1 output
  shift
  if output=$("$@" 2>&1); then
    echo "ok      $description"
    passed=$((passed + 1))
  else
    echo "FAILED  $description"
    [ -z "$output" ] || sed 's/^/        /' <<<"$output"
    failed=$((failed + 1))
  fi
}

# checks_done NAME: the count of the checks run, and the status of the run: any
# failure fails it.
checks_done() {
  echo "$1: $passed passed, $failed failed"
  ((failed == 0))
}
