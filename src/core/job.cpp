#include "core/job.h"

#include "core/json.h"

namespace mirvane {

void Job::reset() {
  std::lock_guard lock(mu_);
  step_.clear();
  pct_ = 0;
  done_ = false;
  error_.clear();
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

void Job::finish() {
  std::lock_guard lock(mu_);
  done_ = true;
}

std::string Job::status() const {
  std::lock_guard lock(mu_);
  return JsonRecord().add("step", step_).add("pct", pct_).add("done", done_).add("error", error_).compact();
}

std::string Job::error() const {
  std::lock_guard lock(mu_);
  return error_;
}

}  // namespace mirvane
