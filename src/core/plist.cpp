/*
 * Finds a key's string by searching the text for its tags, without parsing the XML: it locates the
 * key element, skips white space, requires a string element there and decodes what that holds.
 */
#include "core/plist.h"

#include <array>
#include <utility>

namespace mirvane {
namespace {

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The five entities an XML writer may use in character data; anything else is kept.
std::string decodeEntities(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities{
      {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};
  std::string out;
  while (!text.empty()) {
    bool decoded = false;
    // Output is never scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
    for (const auto& [entity, c] : kEntities) {
      if (!text.starts_with(entity)) continue;
      out += c;
      text.remove_prefix(entity.size());
      decoded = true;
      break;
    }
    if (decoded) continue;
    out += text.front();
    text.remove_prefix(1);
  }
  return out;
}

}  // namespace

std::optional<std::string> plistString(std::string_view plist, std::string_view key) {
  // The key is compared as written in the file, without decoding entities.
  const std::string keyElement = "<key>" + std::string(key) + "</key>";
  const std::size_t at = plist.find(keyElement);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = plist.substr(at + keyElement.size());
  while (!rest.empty() && isXmlSpace(rest.front())) rest.remove_prefix(1);
  constexpr std::string_view kOpen = "<string>";
  constexpr std::string_view kClose = "</string>";
  // The value must follow its key directly. Without this check a key holding a boolean would be
  // given the string of some later key.
  if (!rest.starts_with(kOpen)) return std::nullopt;
  rest.remove_prefix(kOpen.size());
  const std::size_t end = rest.find(kClose);
  if (end == std::string_view::npos) return std::nullopt;
  return decodeEntities(rest.substr(0, end));
}

}  // namespace mirvane
