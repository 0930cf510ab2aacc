#include "text/read_double.h"

#include <charconv>

namespace mirvane {

// mingw-w64's strtod is not correctly rounded: it may land one step off the nearest
// double (615015778615681e245 reads as 2^863, which 6150157786156811e243 names); the
// C++ library's from_chars is.
double readDouble(const std::string& text) {
  double number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

}  // namespace mirvane
