#pragma once
#include <optional>
#include <string>

#include "core/process_runner.h"

namespace mirvane {

// The system's language as a short lower-case text, normally two letters: from
// LC_ALL, LC_MESSAGES or LANG, else from the user's language list, else "en".
std::string sysLang(ProcessRunner& runner);

// The first language of the user's list, the platform's way (a Mac's `defaults`
// through runner, Windows' own call): its primary subtag, lower-case.
std::optional<std::string> preferredLanguage(ProcessRunner& runner);

}  // namespace mirvane
