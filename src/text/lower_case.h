#pragma once
// Lower-casing of every letter that has a lower-case form, not only ASCII, without
// depending on the locale the program happens to run in.
#include <string>
#include <string_view>

namespace mirvane {

// The simple lower-case mapping of one code point (U+0130 gives "i").
char32_t lowerCase(char32_t code);

// UTF-8 text with every code point lower-cased; bytes that are not valid UTF-8 are
// kept as they are.
std::string lowerCase(std::string_view utf8);

}  // namespace mirvane
