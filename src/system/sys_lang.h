#pragma once
#include <string>

#include "core/process_runner.h"

namespace mirvane {

// The system's language as a short lower-case text, normally two letters: from
// LC_ALL, LC_MESSAGES or LANG, else from the user's language list, else "en".
std::string sysLang(ProcessRunner& runner);

}  // namespace mirvane
