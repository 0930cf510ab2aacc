/*
 * Reads the user's display language list and reduces its first name to a lowercase primary tag, or
 * none.
 */
#include "system/sys_lang.h"

#include <windows.h>

#include <vector>

#include "text/ascii.h"
#include "text/utf16.h"

namespace mirvane {

// The first of the user's display languages, such as "de" of "de-DE".
std::optional<std::string> preferredLanguage(ProcessRunner&) {
  ULONG count = 0;
  ULONG size = 0;
  // Without a buffer the call only reports the size, in characters.
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) return std::nullopt;
  std::vector<wchar_t> names(size);
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size) || count == 0)
    return std::nullopt;
  // Each name ends in a null, so reading from the start stops after the first.
  const std::string first = narrow(names.data());
  const std::string primary = first.substr(0, first.find('-'));
  if (primary.size() < 2) return std::nullopt;
  return asciiLower(primary);
}

}  // namespace mirvane
