#include "system/sys_lang.h"

#include <cstdlib>
#include <string_view>

#include "core/patterns.h"

namespace mirvane {
namespace {

std::string lowerPrefix(std::string_view value) {
  std::string prefix(value.substr(0, 2));
  for (char& c : prefix)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return prefix;
}

}  // namespace

std::string sysLang(ProcessRunner& runner) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // A one-letter value such as "C" names no language.
    if (value && std::string_view(value).size() >= 2) return lowerPrefix(value);
  }
  auto languages = runner.capture({"defaults", "read", "-g", "AppleLanguages"});
  if (!languages) return "en";
  return std::string(languageRe(*languages).value_or("en"));
}

}  // namespace mirvane
