#include "text/read_double.h"

#include <cstdlib>

namespace mirvane {

// The C libraries of glibc and macOS round strtod's result correctly; the text has no
// decimal point, so the locale plays no part.
double readDouble(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace mirvane
