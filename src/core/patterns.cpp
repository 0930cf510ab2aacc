#include "core/patterns.h"

#include <algorithm>
#include <cstddef>

#include "text/utf8.h"

namespace mirvane {
namespace {

bool isLower(char c) { return c >= 'a' && c <= 'z'; }

bool isCodeChar(char c) {
  return isLower(c) || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Length of the run of characters at the start of text that satisfy the test.
template <typename Test>
std::size_t runOf(std::string_view text, Test test) {
  return static_cast<std::size_t>(std::find_if_not(text.begin(), text.end(), test) - text.begin());
}

// Length of the multi-byte character at the start of text as RE2 reads UTF-8, 0
// where none starts. RE2 goes by the shape of the bytes alone: a lead byte C2-DF,
// E0-EF or F0-F4 followed by one, two or three continuation bytes is a character,
// so overlong three- and four-byte forms, surrogates and sequences up to F4 BF BF BF
// count as one. A stray continuation byte, C0, C1, F5 to FF and a cut sequence are
// no character at all: no class matches them.
std::size_t multiByteLength(std::string_view text) {
  const std::size_t length = utf8SequenceLength(static_cast<unsigned char>(text.front()));
  if (length == 0 || text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// [^\s<>"]: the length of the address character at the start of text, 0 for none.
std::size_t addressCharLength(std::string_view text) {
  static constexpr std::string_view kStops = "\t\n\f\r <>\"";
  if (text.empty()) return 0;
  if (static_cast<unsigned char>(text.front()) >= 0x80) return multiByteLength(text);
  return kStops.find(text.front()) == std::string_view::npos ? 1 : 0;
}

// [^\s<>"]{3,250}, greedy: the bytes it takes at the start of text, 0 for no match.
std::size_t addressLength(std::string_view text) {
  constexpr std::size_t kMin = 3;
  constexpr std::size_t kMax = 250;
  std::size_t bytes = 0;
  std::size_t count = 0;
  while (count < kMax) {
    const std::size_t length = addressCharLength(text.substr(bytes));
    if (length == 0) break;
    bytes += length;
    ++count;
  }
  return count >= kMin ? bytes : 0;
}

}  // namespace

std::optional<std::string_view> siteFileRe(std::string_view text) {
  static constexpr std::string_view kKey = "MIRVANE_SITE_URL=";
  for (std::size_t at = text.find(kKey); at != std::string_view::npos; at = text.find(kKey, at + 1)) {
    const std::string_view value = text.substr(at + kKey.size());
    // "https?" tried with the "s" first; without it, "://" would have to follow "http".
    const std::size_t scheme = value.starts_with("https://") ? 8 : value.starts_with("http://") ? 7 : 0;
    if (scheme == 0) continue;
    const std::size_t address = addressLength(value.substr(scheme));
    if (address != 0) return value.substr(0, scheme + address);
  }
  return std::nullopt;
}

std::optional<DeepLink> deepLinkRe(std::string_view arg) {
  static constexpr std::string_view kScheme = "mirvane://";
  constexpr std::size_t kMaxCode = 64;
  if (!arg.starts_with(kScheme)) return std::nullopt;
  arg.remove_prefix(kScheme.size());
  // [a-z]+ cannot take the "/", so the kind is the whole run of letters before it.
  const std::size_t kind = runOf(arg, isLower);
  if (kind == 0 || arg.substr(kind, 1) != "/") return std::nullopt;
  const std::string_view rest = arg.substr(kind + 1);
  const std::size_t code = std::min(runOf(rest, isCodeChar), kMaxCode);
  if (code == 0) return std::nullopt;
  return DeepLink{arg.substr(0, kind), rest.substr(0, code)};
}

}  // namespace mirvane
