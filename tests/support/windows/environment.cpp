#include "support/environment.h"

#include <cstdlib>

namespace mirvane::test {

// The C runtime keeps its own copy of the environment, which getenv reads; an empty
// value removes the variable from it.
void setEnvironment(const char* name, const std::optional<std::string>& value) {
  _putenv_s(name, value ? value->c_str() : "");
}

}  // namespace mirvane::test
