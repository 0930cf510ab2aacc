#include "core/prefs.h"

#include <boost/json/parse.hpp>
#include <optional>

#include "core/files.h"
#include "core/json.h"
#include "core/paths.h"

namespace mirvane {
namespace {

std::string prefsFile(const std::string& folder) { return joinPath({folder, "prefs.json"}); }

// Whether a key of the file names the field key (lower-case ASCII) without regard to
// case. Case is Unicode's: the long s and the Kelvin sign are case forms of "s" and
// "k" as well.
bool namesField(std::string_view fileKey, std::string_view key) {
  for (char letter : key) {
    const bool isLetter = letter >= 'a' && letter <= 'z';
    const char upper = isLetter ? static_cast<char>(letter - 'a' + 'A') : letter;
    const std::string_view other = letter == 's' ? "\u017F" : letter == 'k' ? "\u212A" : "";
    if (fileKey.starts_with(letter) || fileKey.starts_with(upper)) {
      fileKey.remove_prefix(1);
    } else if (!other.empty() && fileKey.starts_with(other)) {
      fileKey.remove_prefix(other.size());
    } else {
      return false;
    }
  }
  return fileKey.empty();
}

// The value of the last member whose key is key, compared without regard to case.
// The parser already keeps only the last of exactly equal keys.
const boost::json::value* member(const boost::json::object& object, std::string_view key) {
  const boost::json::value* found = nullptr;
  for (const auto& item : object) {
    if (namesField(item.key(), key)) found = &item.value();
  }
  return found;
}

}  // namespace

prefs loadPrefs(const std::string& folder) {
  prefs p;
  std::optional<std::string> text = readFile(prefsFile(folder));
  if (!text) return p;
  boost::system::error_code ec;
  boost::json::value doc = boost::json::parse(*text, ec);
  if (ec || !doc.is_object()) return p;
  const boost::json::object& object = doc.get_object();

  if (auto* v = member(object, "games"); v && v->is_bool()) p.Games = v->get_bool();
  if (auto* v = member(object, "autostart"); v && v->is_bool()) p.Autostart = v->get_bool();
  // A fraction, an exponent form or a number beyond int64 never parses as int64.
  if (auto* v = member(object, "last_check"); v && v->is_int64()) p.LastCheck = v->get_int64();
  if (auto* v = member(object, "lang"); v && v->is_string()) p.Lang = v->get_string();
  return p;
}

void savePrefs(const std::string& folder, const prefs& p) {
  makeDirs(folder);
  const std::string content = JsonRecord()
                                  .add("games", p.Games)
                                  .add("autostart", p.Autostart)
                                  .add("last_check", p.LastCheck)
                                  .add("lang", p.Lang)
                                  .indented();
  writeFile(prefsFile(folder), content);
}

}  // namespace mirvane
