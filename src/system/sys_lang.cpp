#include "system/sys_lang.h"

#include <cstdlib>
#include <string_view>

#include "core/language_list.h"
#include "text/ascii.h"

namespace mirvane {
std::string sysLang(ProcessRunner& runner) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // A one-letter value such as "C" names no language.
    if (value && std::string_view(value).size() >= 2) return asciiLower(std::string_view(value).substr(0, 2));
  }
  auto languages = runner.capture({"defaults", "read", "-g", "AppleLanguages"});
  if (!languages) return "en";
  return firstLanguage(*languages).value_or("en");
}

}  // namespace mirvane
