/*
 * Matches the key against the field by consuming it from the front, one letter at a time.
 */
#include "text/json_key.h"

#include "text/ascii.h"

namespace mirvane {

bool namesField(std::string_view key, std::string_view field) {
  for (char letter : field) {
    const std::string_view other = letter == 's' ? "\u017F" : letter == 'k' ? "\u212A" : "";
    if (!key.empty() && asciiLower(key.front()) == letter) {
      key.remove_prefix(1);
    } else if (!other.empty() && key.starts_with(other)) {
      key.remove_prefix(other.size());
    } else {
      return false;
    }
  }
  // Anything left over means a longer key: "names" does not name "name".
  return key.empty();
}

}  // namespace mirvane
