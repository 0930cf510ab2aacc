#include "core/prefs.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/files.h"
#include "support/temp_dir.h"

namespace mirvane {

void PrintTo(const Prefs& p, std::ostream* out) {
  const auto shortcut = [](std::optional<bool> on) { return on ? (*on ? "on" : "off") : "none"; };
  *out << "{games " << p.games << ", autostart " << p.autostart << ", lastCheck " << p.lastCheck << ", lang \""
       << p.lang << "\", desktop " << shortcut(p.desktop) << ", startmenu " << shortcut(p.startmenu) << "}";
}

namespace {

constexpr const char* kDefaultFile = "{\n  \"games\": true,\n  \"autostart\": false,\n  \"last_check\": 0,\n  \"lang\": \"\"\n}";

class PrefsFile : public testing::Test {
 protected:
  void put(const std::string& content) {
    std::ofstream(test::fsPath(dir_ + "/prefs.json"), std::ios::binary | std::ios::trunc) << content;
  }

  test::TempDir root_;
  const std::string& dir_ = root_.path();
};

TEST_F(PrefsFile, MissingFileGivesDefaults) { EXPECT_EQ(loadPrefs(dir_ + "/absent"), Prefs{}); }

TEST_F(PrefsFile, LoadsFieldByField) {
  const Prefs defaults;
  auto with = [](auto change) {
    Prefs p;
    change(p);
    return p;
  };
  const Prefs gamesOff = with([](Prefs& p) { p.games = false; });
  struct Case { const char* json; Prefs out; } cases[] = {
      {R"({"games":false})", gamesOff},
      {R"({"games":false,"autostart":true,"last_check":1700000000,"lang":"tr"})",
       Prefs{false, true, 1700000000, "tr"}},
      {R"({"other":{"games":false},"lang":"de<"})", with([](Prefs& p) { p.lang = "de<"; })},
      // Keys without regard to case; the later of two equal keys counts.
      {R"({"Games":false})", gamesOff},
      {R"({"GAMES":false,"AutoStart":true,"LAST_CHECK":5,"Lang":"x"})", Prefs{false, true, 5, "x"}},
      {R"({"games":false,"GAMES":true})", defaults},
      {R"({"GAMES":true,"games":false})", gamesOff},
      {R"({"games":false,"games":true})", defaults},
      {R"({"gamesx":false,"game":false})", defaults},
      // Case as Unicode has it: the long s and the Kelvin sign are forms of s and k.
      {"{\"GAME\u017F\":false,\"last_chec\u212A\":5}", with([](Prefs& p) { p.games = false; p.lastCheck = 5; })},
      // A wrong type or null leaves only that field at its default.
      {R"({"games":"false"})", defaults},
      {R"({"games":0})", defaults},
      {R"({"games":null,"autostart":true})", with([](Prefs& p) { p.autostart = true; })},
      {R"({"games":false,"last_check":1.5})", gamesOff},
      {R"({"lang":5,"autostart":"yes"})", defaults},
      // last_check: a signed 64-bit integer written as one.
      {R"({"last_check":-7})", with([](Prefs& p) { p.lastCheck = -7; })},
      {R"({"last_check":-0})", defaults},
      {R"({"last_check":9223372036854775807})", with([](Prefs& p) { p.lastCheck = INT64_MAX; })},
      {R"({"last_check":-9223372036854775808})", with([](Prefs& p) { p.lastCheck = INT64_MIN; })},
      {R"({"last_check":9223372036854775808})", defaults},
      {R"({"last_check":-9223372036854775809})", defaults},
      {R"({"last_check":1e3})", defaults},
      {R"({"last_check":1.0})", defaults},
      {R"({"last_check":"5"})", defaults},
      // Not valid JSON as a whole, or not an object: all defaults.
      {"", defaults},
      {R"({"games":false,})", defaults},
      {R"({"games":false)", defaults},
      {R"({"games":false} x)", defaults},
      {"// note\n{\"games\":false}", defaults},
      {"{\"games\":false,\"lang\":\"\xff\"}", defaults},
      {R"([{"games":false}])", defaults},
      {"null", defaults},
      {"false", defaults},
      // The shortcuts: kept where a platform makes them; absent (a file of an earlier
      // version, or of a Mac) or of a wrong type, none.
      {R"({"games":true,"autostart":true,"last_check":0,"lang":"","desktop":false,"startmenu":true})",
       with([](Prefs& p) { p.autostart = true; p.desktop = false; p.startmenu = true; })},
      {R"({"Desktop":true})", with([](Prefs& p) { p.desktop = true; })},
      {R"({"desktop":"false","startmenu":null})", defaults},
      {R"({"desktop":false,"desktop":0})", defaults},
  };
  for (const auto& c : cases) {
    put(c.json);
    EXPECT_EQ(loadPrefs(dir_), c.out) << c.json;
  }
}

TEST_F(PrefsFile, SavesExactBytes) {
  savePrefs(dir_, Prefs{});
  EXPECT_EQ(readFile(dir_ + "/prefs.json"), kDefaultFile);
  EXPECT_EQ(loadPrefs(dir_), Prefs{});

  const Prefs odd{false, true, -42, "a<b>&c\u2028\u2029\"\\\n\u00e7"};
  savePrefs(dir_, odd);
  EXPECT_EQ(readFile(dir_ + "/prefs.json"),
            "{\n  \"games\": false,\n  \"autostart\": true,\n  \"last_check\": -42,\n"
            "  \"lang\": \"a\\u003cb\\u003e\\u0026c\\u2028\\u2029\\\"\\\\\\n\u00e7\"\n}");
  EXPECT_EQ(loadPrefs(dir_), odd);
}

// The Mac's file keeps its four keys (above); where the shortcuts are kept they follow.
TEST_F(PrefsFile, SavesTheShortcutsOnlyWhereKept) {
  const Prefs kept{.games = true, .autostart = true, .lastCheck = 0, .lang = "", .desktop = false, .startmenu = true};
  savePrefs(dir_, kept);
  EXPECT_EQ(readFile(dir_ + "/prefs.json"),
            "{\n  \"games\": true,\n  \"autostart\": true,\n  \"last_check\": 0,\n  \"lang\": \"\",\n"
            "  \"desktop\": false,\n  \"startmenu\": true\n}");
  EXPECT_EQ(loadPrefs(dir_), kept);
}

TEST_F(PrefsFile, SaveCreatesFolders) {
  const std::string folder = dir_ + "/Library/Application Support/Mirvane";
  savePrefs(folder, Prefs{});
  EXPECT_EQ(readFile(folder + "/prefs.json"), kDefaultFile);
}

}  // namespace
}  // namespace mirvane
