#pragma once
// The body of a wizard action request: {"action": "...", "opts": {"name": bool, ...}}.
#include <string>
#include <string_view>

#include "core/options.h"

namespace mirvane {

struct DoRequest {
  std::string action;
  Options opts;
};

// Decodes the first JSON value of the body, leniently: keys match the field names
// without regard to case (the later of two wins), a value of the wrong type leaves
// its field empty or its option false, and whatever follows the first value is never
// looked at. A body that is not JSON, or whose first value is not complete within it
// while `cut` says more was sent, decodes to nothing.
DoRequest decodeDoRequest(std::string_view body, bool cut);

}  // namespace mirvane
