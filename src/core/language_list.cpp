/*
 * Picks a two-letter language code, in lower case, out of a language list or a single locale name.
 * firstLanguage cuts the list at commas and tries each entry in turn; both entry points end in
 * twoLetterPrefix, which decides what counts as a language.
 */
#include "core/language_list.h"

#include "text/ascii.h"

namespace mirvane {
namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view trimmed(std::string_view text, std::string_view around) {
  const std::size_t start = text.find_first_not_of(around);
  // Text made only of the characters to trim has no start, and gives an empty view.
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(around) - start + 1);
}

// The text before the first of the separators, when it is two letters.
std::optional<std::string> twoLetterPrefix(std::string_view text, std::string_view separators) {
  const std::string_view subtag = text.substr(0, text.find_first_of(separators));
  if (subtag.size() != 2 || !isLetter(subtag[0]) || !isLetter(subtag[1])) return std::nullopt;
  return asciiLower(subtag);
}

// The entry's language subtag when it has two letters.
std::optional<std::string> twoLetterLanguage(std::string_view entry) {
  // White space goes first, as it may stand outside the quotes.
  return twoLetterPrefix(trimmed(trimmed(entry, " \t\r\n"), "\""), "-_");
}

}  // namespace

std::optional<std::string> firstLanguage(std::string_view list) {
  list = trimmed(list, " \t\r\n");
  if (list.starts_with('(')) list.remove_prefix(1);
  if (list.ends_with(')')) list.remove_suffix(1);
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    // Entries of another length are passed over: "fil-PH, de-DE" gives "de".
    if (auto language = twoLetterLanguage(list.substr(0, comma))) return language;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return std::nullopt;
}

// "pt_BR.UTF-8" gives "pt"; "C" gives none.
std::optional<std::string> localeLanguage(std::string_view locale) { return twoLetterPrefix(locale, "_.@"); }

}  // namespace mirvane
