#include "core/prefs.h"

#include <boost/json/parse.hpp>
#include <optional>

#include "core/files.h"
#include "core/json.h"
#include "core/paths.h"
#include "text/json_key.h"

namespace mirvane {
namespace {

std::string prefsFile(const std::string& folder) { return joinPath({folder, "prefs.json"}); }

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

Prefs loadPrefs(const std::string& folder) {
  Prefs p;
  std::optional<std::string> text = readFile(prefsFile(folder));
  if (!text) return p;
  boost::system::error_code ec;
  boost::json::value doc = boost::json::parse(*text, ec);
  if (ec || !doc.is_object()) return p;
  const boost::json::object& object = doc.get_object();

  if (auto* v = member(object, "games"); v && v->is_bool()) p.games = v->get_bool();
  if (auto* v = member(object, "autostart"); v && v->is_bool()) p.autostart = v->get_bool();
  // A fraction, an exponent form or a number beyond int64 never parses as int64.
  if (auto* v = member(object, "last_check"); v && v->is_int64()) p.lastCheck = v->get_int64();
  if (auto* v = member(object, "lang"); v && v->is_string()) p.lang = v->get_string();
  return p;
}

void savePrefs(const std::string& folder, const Prefs& p) {
  makeDirs(folder);
  const std::string content = JsonRecord()
                                  .add("games", p.games)
                                  .add("autostart", p.autostart)
                                  .add("last_check", p.lastCheck)
                                  .add("lang", p.lang)
                                  .indented();
  writeFile(prefsFile(folder), content);
}

}  // namespace mirvane
