#include "system/missing_site.h"

#include <windows.h>

#include <cstdio>

#include "text/utf16.h"

namespace mirvane {

void tellMissingSite() {
  // Standard error is unbuffered: one call is one write.
  std::fwrite(kMissingSite.data(), 1, kMissingSite.size(), stderr);
  // A GUI program's standard error goes nowhere unless a console or a script took it:
  // a user who double-clicked a download would see nothing at all happen.
  std::string_view line = kMissingSite.substr(0, kMissingSite.find_last_not_of('\n') + 1);
  MessageBoxW(nullptr, widen(line).c_str(), L"Mirvane", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace mirvane
