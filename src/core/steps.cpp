/*
 * Runs the actions one after another on the calling thread, and asks left for its text only once
 * the last has succeeded.
 */
#include "core/steps.h"

#include <string>

namespace mirvane {

bool runSteps(const std::vector<Step>& steps, Job& job, const std::function<std::string()>& left) {
  job.reset();
  for (const Step& step : steps) {
    job.set(step.key, step.percent);
    if (!step.action) continue;
    if (Failure failed = step.action()) {
      job.fail(std::string(step.error) + "|" + *failed);
      return false;
    }
  }
  job.finish(left ? left() : "");
  return true;
}

}  // namespace mirvane
