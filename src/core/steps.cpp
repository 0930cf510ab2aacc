#include "core/steps.h"

#include <string>

namespace mirvane {

bool runSteps(const std::vector<Step>& steps, Job& job) {
  job.reset();
  for (const Step& step : steps) {
    job.set(step.key, step.percent);
    if (!step.action) continue;
    if (Failure failed = step.action()) {
      job.fail(std::string(step.error) + "|" + *failed);
      return false;
    }
  }
  job.finish();
  return true;
}

}  // namespace mirvane
