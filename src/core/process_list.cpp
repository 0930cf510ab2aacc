/*
 * Turns `ps` output into process entries, line by line, dropping each line that parseLine rejects;
 * the runner's default listing feeds its capture through the same parser.
 */
#include "core/process_list.h"

#include <charconv>

namespace mirvane {
namespace {

std::string_view skipBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::optional<ListedProcess> parseLine(std::string_view line) {
  // `ps` pads ids on the left, and from_chars does not skip white space itself. A blank line ends
  // up empty here and fails the parse.
  line = skipBlanks(line);
  ProcessId id = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), id);
  // Only a real id may ever be signalled: 0 and negative ids name whole groups.
  if (error != std::errc() || id <= 0) return std::nullopt;
  line.remove_prefix(static_cast<std::size_t>(end - line.data()));
  // The id must end at a blank or the line's end: "12 sh" gives 12 and "sh", while "12ab" is no
  // process.
  if (!line.empty() && line.front() != ' ' && line.front() != '\t') return std::nullopt;
  std::string_view command = skipBlanks(line);
  if (command.ends_with('\r')) command.remove_suffix(1);
  return ListedProcess{id, std::string(command)};
}

}  // namespace

ProcessList parseProcessList(std::string_view listing) {
  ProcessList processes;
  while (!listing.empty()) {
    const std::size_t end = listing.find('\n');
    if (auto process = parseLine(listing.substr(0, end))) processes.push_back(std::move(*process));
    // A last line without a newline has been parsed by now, since substr took all that was left.
    if (end == std::string_view::npos) break;
    listing.remove_prefix(end + 1);
  }
  return processes;
}

std::optional<ProcessList> ProcessRunner::listProcesses() {
  std::optional<std::string> listing = capture({"ps", "-axo", "pid=,command="});
  if (!listing) return std::nullopt;
  return parseProcessList(*listing);
}

}  // namespace mirvane
