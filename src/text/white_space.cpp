/*
 * Trims by taking one white-space character at a time off either end, until a pass over the whole
 * table finds none.
 */
#include "text/white_space.h"

namespace mirvane {
namespace {

// Every Unicode white-space character, UTF-8 encoded.
constexpr std::string_view kWhiteSpace[] = {
    "\t", "\n", "\v", "\f", "\r", " ", "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
    "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F",
    "\u3000"};

}  // namespace

std::string_view trimSpace(std::string_view text) {
  auto trimOne = [&text]() {
    for (std::string_view space : kWhiteSpace) {
      if (text.starts_with(space)) {
        text.remove_prefix(space.size());
        return true;
      }
      if (text.ends_with(space)) {
        text.remove_suffix(space.size());
        return true;
      }
    }
    return false;
  };
  // A true return has shortened the text, and an empty text matches no entry, so the loop ends.
  while (trimOne()) {
  }
  return text;
}

}  // namespace mirvane
