/*
 * Keeps one progress record under one mutex. The writing calls each change only their own fields,
 * and the readers return copies made under the lock, so nothing handed out refers to the shared
 * state.
 */
#include "core/job.h"

#include "core/json.h"

namespace mirvane {

// Clears what set, fail and finish leave standing; an earlier run's error or end would otherwise
// show in the next.
void Job::reset() {
  std::lock_guard lock(mu_);
  step_.clear();
  pct_ = 0;
  done_ = false;
  error_.clear();
  left_.clear();
}

void Job::set(std::string_view step, double pct) {
  std::lock_guard lock(mu_);
  step_ = step;
  pct_ = pct;
}

void Job::fail(std::string_view error) {
  std::lock_guard lock(mu_);
  error_ = error;
}

void Job::finish(std::string_view left) {
  std::lock_guard lock(mu_);
  done_ = true;
  left_ = left;
}

std::string Job::status() const {
  std::lock_guard lock(mu_);
  JsonRecord status;
  status.add("step", step_).add("pct", pct_).add("done", done_).add("error", error_);
  if (!left_.empty()) status.add("left", left_);
  return status.compact();
}

std::string Job::error() const {
  std::lock_guard lock(mu_);
  return error_;
}

std::string Job::left() const {
  std::lock_guard lock(mu_);
  return left_;
}

}  // namespace mirvane
