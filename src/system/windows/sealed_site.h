#pragma once
// The site address a build seals into Mirvane.exe (MIRVANE_SITE_URL, as
// cmake/windows-exe.cmake puts it there): the RCDATA resource SITE_URL.
#include <string>

namespace mirvane {

// The running executable's sealed address, byte for byte; "" when it carries none.
std::string sealedSite();

}  // namespace mirvane
