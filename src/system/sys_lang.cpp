#include "system/sys_lang.h"

#include <cstdlib>

#include "core/language_list.h"

namespace mirvane {
std::string sysLang(ProcessRunner& runner) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // A value such as "C.UTF-8" or "POSIX" names no language: the next one decides.
    const char* value = std::getenv(name);
    if (!value) continue;
    if (auto language = localeLanguage(value)) return *language;
  }
  return preferredLanguage(runner).value_or("en");
}

}  // namespace mirvane
