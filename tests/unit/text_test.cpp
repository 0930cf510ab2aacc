// The small text helpers below every layer: ASCII case, UTF-8, hexadecimal digits and
// the lenient JSON key rule.
#include <gtest/gtest.h>

#include "text/ascii.h"
#include "text/hex.h"
#include "text/json_key.h"
#include "text/utf8.h"

namespace mirvane {
namespace {

TEST(Ascii, CaseEqualFoldsOnlyAsciiLetters) {
  struct Case { std::string_view a, b; bool equal; } cases[] = {
      {"Host", "host", true},
      {"X-MIRVANE", "x-mirvane", true},
      {"", "", true},
      {"a", "ab", false},
      {"@[", "`{", false},             // one bit away from the letters, not letters
      {"\xC3\x80", "\xC3\xA0", false},  // À and à: not ASCII
      {"\xC4\xB0", "i", false},
  };
  for (const auto& c : cases) EXPECT_EQ(asciiCaseEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
  EXPECT_EQ(asciiLower("De_DE.UTF-8 \xC3\x80Z"), "de_de.utf-8 \xC3\x80z");
}

TEST(Utf8, DecodesOnlyTheShortestValidForm) {
  struct Case { std::string_view text; std::size_t length; std::uint32_t code; } cases[] = {
      {"A", 1, 0x41},
      {"Ab", 1, 0x41},
      {"\x7F", 1, 0x7F},
      {"\xC2\x80", 2, 0x80},
      {"\xC3\xA7x", 2, 0xE7},
      {"\xE0\xA0\x80", 3, 0x800},
      {"\xE2\x80\xA8", 3, 0x2028},
      {"\xEF\xBF\xBF", 3, 0xFFFF},
      {"\xF0\x90\x80\x80", 4, 0x10000},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"", 0, 0},
      {"\x80", 0, 0},                // continuation byte first
      {"\xC0\xAF", 0, 0},            // overlong, two bytes
      {"\xC1\xBF", 0, 0},
      {"\xE0\x9F\xBF", 0, 0},        // overlong, three bytes
      {"\xF0\x8F\xBF\xBF", 0, 0},    // overlong, four bytes
      {"\xED\xA0\x80", 0, 0},        // surrogate
      {"\xED\xBF\xBF", 0, 0},
      {"\xF4\x90\x80\x80", 0, 0},    // above U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xFF", 0, 0},
      {"\xE2\x82", 0, 0},            // cut short
      {"\xC3(", 0, 0},               // no continuation byte
  };
  for (const auto& c : cases) {
    char32_t code = 0;
    EXPECT_EQ(decodeUtf8(c.text, code), c.length) << testing::PrintToString(c.text);
    if (c.length) {
      EXPECT_EQ(static_cast<std::uint32_t>(code), c.code) << testing::PrintToString(c.text);
    }
  }
}

TEST(Utf8, EncodesWhatItDecodes) {
  for (std::uint32_t code : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string encoded;
    appendUtf8(encoded, code);
    char32_t decoded = 0;
    EXPECT_EQ(decodeUtf8(encoded, decoded), encoded.size()) << code;
    EXPECT_EQ(static_cast<std::uint32_t>(decoded), code);
  }
}

TEST(Hex, LowestDigitsMostSignificantFirst) {
  struct Case { std::uint32_t value; int digits; HexCase letters; const char* out; } cases[] = {
      {0, 2, HexCase::lower, "00"},
      {0xAB, 2, HexCase::lower, "ab"},
      {0xAB, 2, HexCase::upper, "AB"},
      {0x1F, 4, HexCase::lower, "001f"},
      {0x2028, 4, HexCase::lower, "2028"},
      {0x1234, 2, HexCase::lower, "34"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    appendHex(out, c.value, c.digits, c.letters);
    EXPECT_EQ(out, std::string("x") + c.out) << c.value;
  }
}

// The rule both JSON readers apply to keys: the preferences file and the action body.
TEST(JsonKey, NamesTheFieldWithoutRegardToCase) {
  struct Case { std::string_view key, field; bool names; } cases[] = {
      {"games", "games", true},
      {"GAMES", "games", true},
      {"GaMeS", "games", true},
      {"LAST_CHECK", "last_check", true},
      {"ACTION", "action", true},
      // The long s and the Kelvin sign are case forms of s and k.
      {"GAME\u017F", "games", true},
      {"opt\u017F", "opts", true},
      {"last_chec\u212A", "last_check", true},
      {"\u212A", "k", true},
      // Nothing else outside ASCII is: not the dotted or dotless i, not fullwidth letters.
      {"act\u0130on", "action", false},
      {"act\u0131on", "action", false},
      {"\uFF47ames", "games", false},
      {"\u017F", "k", false},
      {"game", "games", false},
      {"gamesx", "games", false},
      {"last-check", "last_check", false},
      {"", "games", false},
      {"games\u017F", "games", false},
  };
  for (const auto& c : cases) EXPECT_EQ(namesField(c.key, c.field), c.names) << c.key << " " << c.field;
}

}  // namespace
}  // namespace mirvane
