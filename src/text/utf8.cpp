/*
 * Decodes and encodes UTF-8 one code point at a time. decodeUtf8 takes the length from the lead
 * byte, gathers six bits from each byte after it and checks the range last. appendUtf8 does the
 * reverse and checks nothing.
 */
#include "text/utf8.h"

namespace mirvane {

std::size_t utf8SequenceLength(unsigned char lead) {
  // C0 and C1 could only start overlong forms, and F5 upwards would pass U+10FFFF.
  return lead >= 0xC2 && lead <= 0xDF   ? 2
         : lead >= 0xE0 && lead <= 0xEF ? 3
         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                        : 0;
}

std::size_t decodeUtf8(std::string_view text, char32_t& code) {
  if (text.empty()) return 0;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  const std::size_t length = utf8SequenceLength(lead);
  if (length == 0 || text.size() < length) return 0;
  // Masks off the length marker: for a three-byte lead, 0x7F >> 3 leaves the low four bits.
  char32_t decoded = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    decoded = (decoded << 6) | (byte(i) & 0x3F);
  }
  // Shorter forms of the same code point (overlong), surrogates and code points past
  // U+10FFFF are no valid UTF-8.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // E0 80 80 decodes to 0, below the 0x800 that three bytes must reach, so it is refused.
  if (decoded < kSmallest[length] || decoded > 0x10FFFF || (decoded >= 0xD800 && decoded <= 0xDFFF)) return 0;
  // Written only on success, so a caller's preset value survives a failure.
  code = decoded;
  return length;
}

void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace mirvane
