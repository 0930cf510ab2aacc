#pragma once
// This process's environment, set the way each platform's C runtime reads it back:
// each platform's folder defines the call.
#include <optional>
#include <string>

namespace mirvane::test {

// Sets the variable to value, or removes it for none.
void setEnvironment(const char* name, const std::optional<std::string>& value);

}  // namespace mirvane::test
