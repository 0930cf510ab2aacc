#include "core/patterns.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace mirvane {
namespace {

std::string repeat(std::string_view unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

// The byte values of a text, so that a failing case with invalid UTF-8 reads plainly.
std::string bytes(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      continue;
    }
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out;
}

constexpr std::nullopt_t kNone = std::nullopt;

// What a matcher gave, as owned text for comparing with a table.
std::optional<std::string> owned(std::optional<std::string_view> found) {
  if (!found) return std::nullopt;
  return std::string(*found);
}

TEST(Patterns, SiteFile) {
  const std::string key = "MIRVANE_SITE_URL=";
  struct Case { std::string text; std::optional<std::string> address; } cases[] = {
      {key + "https://example.com\nOTHER=1", "https://example.com"},
      {"# a comment " + key + "http://h/x<y", "http://h/x"},
      {"MIRVANE_SITE_URL https://example.com", kNone},
      {key + "HTTPS://example.com", kNone},
      {key + "https:/example.com", kNone},
      {key + "ftp://example.com", kNone},
      // Leftmost: a key with too short a value is passed over for the next one.
      {key + "http://x " + key + "https://ab.c " + key + "https://de.f", "https://ab.c"},
      {key + key + "http://abc", "http://abc"},
      // 3 to 250 characters, counted in code points.
      {key + "http://ab", kNone},
      {key + "http://abc", "http://abc"},
      {key + "http://\u20ac", kNone},
      {key + "http://\u20ac\u00e9\U0001F600", "http://\u20ac\u00e9\U0001F600"},
      {key + "http://" + repeat("a", 250), "http://" + repeat("a", 250)},
      {key + "http://" + repeat("a", 251), "http://" + repeat("a", 250)},
      {key + "http://" + repeat("\u00e9", 300), "http://" + repeat("\u00e9", 250)},
      {key + "http://" + repeat("\U0001F600", 300), "http://" + repeat("\U0001F600", 250)},
      // The stops are the five white-space characters, "<", ">" and the quote alone.
      {key + "http://ab\tc", kNone},
      {key + "http://abc\rd", "http://abc"},
      {key + "http://abc\fd", "http://abc"},
      {key + "http://abc\"d", "http://abc"},
      {key + "http://abc>d", "http://abc"},
      {key + "http://a\vb\u00a0c\u3000d", "http://a\vb\u00a0c\u3000d"},
      {key + std::string("http://a\0b", 10), std::string("http://a\0b", 10)},
      // A byte that starts no character ends the address like a stop.
      {key + "http://abc\xff" "def", "http://abc"},
      {key + "http://ab\xff" "cd", kNone},
      {key + "http://abc\x80", "http://abc"},
      {key + "http://abc\xe2\x82", "http://abc"},
      {key + "http://abc\xe2\x82" "d", "http://abc"},
      {key + "http://abc\xc0\xaf", "http://abc"},
      {key + "http://abc\xc1\xbf", "http://abc"},
      {key + "http://abc\xf5\x80\x80\x80", "http://abc"},
      // RE2 reads a sequence by its shape: overlong three- and four-byte forms,
      // surrogates and values above U+10FFFF of the right shape are one character.
      {key + "http://a\xe0\x80\x80" "b\xed\xa0\x80", "http://a\xe0\x80\x80" "b\xed\xa0\x80"},
      {key + "http://a\xf0\x80\x80\x80\xf4\x90\x80\x80", "http://a\xf0\x80\x80\x80\xf4\x90\x80\x80"},
      // The key is found after invalid bytes, a cut sequence included.
      {"\xff\xfe" + key + "http://abc", "http://abc"},
      {"\xe2" + key + "http://abc", "http://abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(owned(siteFileRe(c.text)), c.address) << bytes(c.text);
}

TEST(Patterns, DeepLink) {
  struct Case { std::string arg; std::optional<std::string> kind; std::string code; } cases[] = {
      {"mirvane://invite/abc", "invite", "abc"},
      {"mirvane://i/a_B-9", "i", "a_B-9"},
      {"mirvane://open/abc/extra?x=1#f", "open", "abc"},
      {"mirvane://i/a.b", "i", "a"},
      {"mirvane://i/" + repeat("c", 64), "i", repeat("c", 64)},
      {"mirvane://i/" + repeat("c", 65), "i", repeat("c", 64)},
      {"mirvane://i/ab\xff" "cd", "i", "ab"},
      // Anchored at the start; scheme and kind in lower case; a code is required.
      {"xmirvane://i/abc", kNone, ""},
      {" mirvane://i/abc", kNone, ""},
      {"foo\nmirvane://i/abc", kNone, ""},
      {"MIRVANE://i/abc", kNone, ""},
      {"mirvane://Invite/abc", kNone, ""},
      {"mirvane://in-vite/abc", kNone, ""},
      {"mirvane:///abc", kNone, ""},
      {"mirvane://invite", kNone, ""},
      {"mirvane://invite/", kNone, ""},
      {"mirvane://invite//abc", kNone, ""},
      {"mirvane://invite/\u00e9", kNone, ""},
      {"", kNone, ""},
  };
  for (const auto& c : cases) {
    const std::optional<DeepLink> link = deepLinkRe(c.arg);
    EXPECT_EQ(owned(link ? std::optional(link->kind) : std::nullopt), c.kind) << bytes(c.arg);
    if (link) {
      EXPECT_EQ(link->code, c.code) << bytes(c.arg);
    }
  }
}

}  // namespace
}  // namespace mirvane
