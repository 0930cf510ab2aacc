#pragma once
// The program's two fixed patterns, matched by hand rather than by a regular
// expression engine, which could not come along into the macOS build. Each function
// gives what RE2 gives for the expression in its comment with a partial match:
// leftmost-first, greedy, repetition counted in characters. The fuzz target
// fuzz/patterns.cpp holds them against RE2 on random input.
#include <optional>
#include <string_view>

namespace mirvane {

// MIRVANE_SITE_URL=(https?://[^\s<>"]{3,250})
// The group of the leftmost match: the address from its scheme on. \s is exactly
// tab, line feed, form feed, carriage return and space; a vertical tab is part of
// the address. A byte that is no UTF-8 character ends it.
std::optional<std::string_view> siteFileRe(std::string_view text);

struct DeepLink {
  std::string_view kind;
  std::string_view code;
};

// ^mirvane://([a-z]+)/([A-Za-z0-9_-]{1,64})
// Anchored at the start only: whatever follows the code is ignored, and so is any
// part of the code past its 64th character.
std::optional<DeepLink> deepLinkRe(std::string_view arg);

}  // namespace mirvane
