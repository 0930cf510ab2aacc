#pragma once
// UTF-16, the text of Windows' wide calls, to and from the program's UTF-8.
#include <string>
#include <string_view>

namespace mirvane {

// A byte that starts no valid UTF-8 sequence, and a lone surrogate, become U+FFFD.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace mirvane
