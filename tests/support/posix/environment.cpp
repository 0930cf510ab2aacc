/*
 * Uses the POSIX calls; the 1 lets setenv replace an existing value.
 */
#include "support/environment.h"

#include <cstdlib>

namespace mirvane::test {

void setEnvironment(const char* name, const std::optional<std::string>& value) {
  if (value) setenv(name, value->c_str(), 1);
  else unsetenv(name);
}

}  // namespace mirvane::test
