#pragma once
// ASCII letter case, as protocols and file names use it: independent of the locale
// the program runs in, and leaving every other byte as it is.
#include <algorithm>
#include <string>
#include <string_view>

namespace mirvane {

constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Inline: header names and values are compared several times for every request the
// servers answer. Most are written as expected, which a plain compare settles first.
inline bool asciiCaseEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return a == b ||
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

inline std::string asciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = asciiLower(c);
  return lower;
}

}  // namespace mirvane
