#include "system/sys_lang.h"

#include "core/patterns.h"

namespace mirvane {

std::optional<std::string> preferredLanguage(ProcessRunner& runner) {
  auto languages = runner.capture({"defaults", "read", "-g", "AppleLanguages"});
  if (!languages) return std::nullopt;
  auto first = languageRe(*languages);
  if (!first) return std::nullopt;
  return std::string(*first);
}

}  // namespace mirvane
