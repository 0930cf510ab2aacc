#pragma once
// A scoped change of one environment variable of this process. Only the system
// language reads the environment below the program's entry; every other test sets
// places instead.
#include <cstdlib>
#include <optional>
#include <string>

#include "support/environment.h"

namespace mirvane::test {

class ScopedEnv {
 public:
  // Sets the variable to value, or unsets it for none.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setEnvironment(name, value);
  }
  ~ScopedEnv() { setEnvironment(name_, old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace mirvane::test
