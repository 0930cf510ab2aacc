/*
 * Looks an image name up in kKnownBrowsers by ordinal comparison, ignoring case.
 */
#include "system/windows/known_browsers.h"

#include <windows.h>

namespace mirvane {

bool isKnownBrowser(std::wstring_view image) {
  for (const KnownBrowser& browser : kKnownBrowsers) {
    const std::wstring_view name = browser.exe;
    // Lengths are passed because a string_view need not end in a null.
    if (CompareStringOrdinal(image.data(), static_cast<int>(image.size()), name.data(), static_cast<int>(name.size()),
                             TRUE) == CSTR_EQUAL)
      return true;
  }
  return false;
}

}  // namespace mirvane
