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

// Sets the field that key names from value; a value of the wrong type gives the
// field back its default.
void readMember(std::string_view key, const boost::json::value& value, Prefs& p) {
  const Prefs defaults;
  if (namesField(key, "games")) {
    p.games = value.is_bool() ? value.get_bool() : defaults.games;
  } else if (namesField(key, "autostart")) {
    p.autostart = value.is_bool() ? value.get_bool() : defaults.autostart;
  } else if (namesField(key, "last_check")) {
    // A fraction, an exponent form or a number beyond int64 never parses as int64.
    p.lastCheck = value.is_int64() ? value.get_int64() : defaults.lastCheck;
  } else if (namesField(key, "lang")) {
    p.lang = value.is_string() ? std::string(value.get_string()) : defaults.lang;
  } else if (namesField(key, "desktop")) {
    p.desktop = value.is_bool() ? std::optional(value.get_bool()) : defaults.desktop;
  } else if (namesField(key, "startmenu")) {
    p.startmenu = value.is_bool() ? std::optional(value.get_bool()) : defaults.startmenu;
  }
}

}  // namespace

Prefs loadPrefs(const std::string& folder) {
  Prefs p;
  std::optional<std::string> text = readFile(prefsFile(folder));
  if (!text) return p;
  boost::system::error_code ec;
  boost::json::value doc = boost::json::parse(*text, ec);
  if (ec || !doc.is_object()) return p;
  // Member by member, as the wizard's action body is read: of a field given twice,
  // the later value counts.
  for (const auto& member : doc.get_object()) readMember(member.key(), member.value(), p);
  return p;
}

Failure savePrefs(const std::string& folder, const Prefs& p) {
  JsonRecord record;
  record.add("games", p.games).add("autostart", p.autostart).add("last_check", p.lastCheck).add("lang", p.lang);
  if (p.desktop) record.add("desktop", *p.desktop);
  if (p.startmenu) record.add("startmenu", *p.startmenu);
  const std::string content = record.indented();
  const std::string file = prefsFile(folder);
  if (writeFile(file, content)) return std::nullopt;
  return file + ": could not be written";
}

}  // namespace mirvane
