#include "system/sys_lang.h"

#include <cstdlib>
#include <string_view>

#include "text/ascii.h"

namespace mirvane {
std::string sysLang(ProcessRunner& runner) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // A one-letter value such as "C" names no language.
    if (value && std::string_view(value).size() >= 2) return asciiLower(std::string_view(value).substr(0, 2));
  }
  return preferredLanguage(runner).value_or("en");
}

}  // namespace mirvane
