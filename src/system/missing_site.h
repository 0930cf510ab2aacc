#pragma once
// The one message the program has for its user outside the wizard: a copy that
// knows no site cannot do anything, and says so where the user will see it.
#include <string_view>

namespace mirvane {

inline constexpr std::string_view kMissingSite =
    "Mirvane: site adresi bulunamad\u0131. L\u00fctfen uygulamay\u0131 sitenin \u0130ndir sayfas\u0131ndan "
    "yeniden indir.\n";

// Writes kMissingSite to standard error in one write, so that it never interleaves
// with anything else; on Windows, where a program started from Explorer has no
// console, also shows it in a message box and returns once the user has closed it.
void tellMissingSite();

}  // namespace mirvane
