/*
 * Checks the conversion between UTF-8 and UTF-16 in both directions, and that malformed input on
 * either side becomes U+FFFD while the text around it is kept.
 */
#include "text/utf16.h"

#include <gtest/gtest.h>

namespace mirvane {
namespace {

TEST(Utf16, ConvertsBothWays) {
  struct Case { std::string utf8; std::wstring utf16; } cases[] = {
      {"", L""},
      {"C:/Users/x", L"C:/Users/x"},
      {"G\xC3\xBCl\xC5\x9F" "en", {L'G', 0xFC, L'l', 0x15F, L'e', L'n'}},
      {"\xE6\x97\xA5", {0x65E5}},
      {"\xF0\x9F\x8E\xAE", {0xD83C, 0xDFAE}},  // beyond the BMP: a surrogate pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(widen(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(narrow(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(Utf16, ReplacesWhatIsNoText) {
  // The literal is split because b is a hex digit and would otherwise be read as part of the \xFF
  // escape.
  EXPECT_EQ(widen("a\xFF" "b"), (std::wstring{L'a', 0xFFFD, L'b'}));
  EXPECT_EQ(widen("\xC3"), (std::wstring{0xFFFD}));               // cut short
  EXPECT_EQ(narrow(std::wstring{0xD83C, L'x'}), "\xEF\xBF\xBDx");  // lone high surrogate
  EXPECT_EQ(narrow(std::wstring{0xDFAE}), "\xEF\xBF\xBD");         // lone low surrogate
}

}  // namespace
}  // namespace mirvane
