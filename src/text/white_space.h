#pragma once
// White space as Unicode defines it, not only the ASCII kind: text from files and
// from the process list may carry any of it around the part that matters.
#include <string_view>

namespace mirvane {

// The text without the white-space characters at both of its ends (UTF-8).
std::string_view trimSpace(std::string_view text);

}  // namespace mirvane
