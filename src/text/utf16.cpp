/*
 * Converts between UTF-8 and UTF-16 in one pass each way, leaving the byte rules to decodeUtf8 and
 * appendUtf8 and handling surrogate pairs here.
 */
#include "text/utf16.h"

#include "text/utf8.h"

namespace mirvane {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::wstring widen(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    char32_t code = kReplacement;
    const std::size_t length = decodeUtf8(utf8, code);
    // A failed decode leaves code at U+FFFD and skips one byte, so the loop always advances.
    utf8.remove_prefix(length ? length : 1);
    if (code < 0x10000) {
      out += static_cast<wchar_t>(code);
      continue;
    }
    code -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (code >> 10));
    out += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
  }
  return out;
}

std::string narrow(std::wstring_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t unit = static_cast<char16_t>(utf16[i]);
    if (isHighSurrogate(unit) && i + 1 < utf16.size() && isLowSurrogate(static_cast<char16_t>(utf16[i + 1]))) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600; the ++i consumes the low half.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char16_t>(utf16[++i]) - 0xDC00);
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      unit = kReplacement;
    }
    appendUtf8(out, unit);
  }
  return out;
}

}  // namespace mirvane
