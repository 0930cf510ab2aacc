/*
 * Asks the defaults tool for the language list and picks from its output; a failed run gives none.
 */
#include "system/sys_lang.h"

#include "core/language_list.h"

namespace mirvane {

std::optional<std::string> preferredLanguage(ProcessRunner& runner) {
  auto languages = runner.capture({"defaults", "read", "-g", "AppleLanguages"});
  if (!languages) return std::nullopt;
  return firstLanguage(*languages);
}

}  // namespace mirvane
