#pragma once
// The one way an installation or a removal runs: a list of steps walked in order,
// each shown to the page through the job record before it acts.
//
// The error rule: a step that fails stops the run and sets the record's error to
// "<message>|<reason>". The message is a key of the page's catalogue that names an
// error (e_...), never a step label; the record's step says which step failed, and
// the reason (the step's Failure) says why, naming the file or entry at fault. What
// the steps before did stays done, and the record stays not done: a second run of
// the same list (Try again) starts from the top and finishes the job.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"
#include "core/job.h"

namespace mirvane {

struct Step {
  std::string_view key;    // the step label the page shows; "" for a check before the first step shows
  double percent;          // the progress once the step starts
  std::string_view error;  // the catalogue's error message when the action fails
  std::function<Failure()> action;  // none for a step that only shows, such as the last
};

// Resets the record, walks the steps and, once every one has gone through, marks
// the record done with what left gives then (what the run leaves for the user to
// delete; none when not given). Whether all went through.
bool runSteps(const std::vector<Step>& steps, Job& job, const std::function<std::string()>& left = {});

}  // namespace mirvane
