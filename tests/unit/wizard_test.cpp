// Tables for the wizard's pure pieces: when it runs, the system language, the action
// body, the request check and the token.
#include <gtest/gtest.h>

#include "core/do_request.h"
#include "core/mime.h"
#include "core/ui_server.h"
#include "support/recording_runner.h"
#include "support/scoped_env.h"
#include "system/random_token.h"
#include "system/sys_lang.h"
#include "system/wizard.h"

namespace mirvane {
namespace {

using testing::RecordingRunner;
using testing::ScopedEnv;

// Two things must hold for a setup run: the executable sits at Contents/MacOS inside a bundle, and
// that bundle lies outside both folders. A loose binary, a path of another shape below the .app,
// and an empty path all give false.
TEST(WantsWizard, OnlyBundlesOutsideBothApplicationsFolders) {
  const std::string exe = "/Contents/MacOS/Mirvane";
  struct Case {
    std::string exePath;
    std::vector<std::string> args;
    bool wanted;
  } cases[] = {
      {"/Users/ann/Downloads/Mirvane.app" + exe, {}, true},
      {"/Users/ann/Downloads/Mirvane.app" + exe, {"--no-install"}, false},
      {"/Users/ann/Downloads/Mirvane.app" + exe, {"mirvane://i/x", "--no-install", "--autostart"}, false},
      {"/Users/ann/Downloads/Mirvane.app" + exe, {"--no-install=1", "--NO-INSTALL"}, true},
      {"/Applications/Mirvane.app" + exe, {}, false},
      {"/Applications/Tools/Other.app" + exe, {}, false},
      {"/Applicationsx/Mirvane.app" + exe, {}, true},
      {"/applications/Mirvane.app" + exe, {}, true},
      {"/Users/ann/Applications/Mirvane.app" + exe, {}, false},
      {"/Users/ann/Applicationsx/Mirvane.app" + exe, {}, true},
      {"/Users/bob/Applications/Mirvane.app" + exe, {}, true},
      {"/Users/ann/Downloads/mirvane", {}, false},
      {"/Users/ann/Downloads/Mirvane.app/a/b/c/d/Mirvane", {}, false},
      {"", {}, false},
  };
  // The list goes in as given, so --no-install is found in any position, as in the row where it
  // follows a link.
  for (const auto& c : cases)
    EXPECT_EQ(wantsWizard(systemPlaces(c.exePath, "/Users/ann", ""), c.args), c.wanted) << c.exePath;
}

TEST(WantsWizard, SystemFolderComesFromThePlaces) {
  Places places = systemPlaces("/tmp/root/Applications/Mirvane.app/Contents/MacOS/Mirvane", "/Users/ann", "");
  places.applications = "/tmp/root/Applications";
  EXPECT_FALSE(wantsWizard(places, {}));
  // Only the executable moves; the folder set above stays, so the answer flips.
  places.executable = "/Applications/Mirvane.app/Contents/MacOS/Mirvane";
  EXPECT_TRUE(wantsWizard(places, {}));
}

// The two calls differ only in the bundle's path, which shows that the missing home removes one
// folder from the check and leaves the other.
TEST(WantsWizard, WithoutAHomeOnlyTheSystemFolderCounts) {
  EXPECT_TRUE(wantsWizard(systemPlaces("/Users/ann/Applications/Mirvane.app/Contents/MacOS/Mirvane", "", ""), {}));
  EXPECT_FALSE(wantsWizard(systemPlaces("/Applications/Mirvane.app/Contents/MacOS/Mirvane", "", ""), {}));
}

// The variables are tried in the order LC_ALL, LC_MESSAGES, LANG, and one that is empty or just C
// is passed over: C, empty, fr_FR gives fr. Case is folded, so PT_br gives pt. The language list
// is consulted after them, and English is the answer when the command fails as well.
TEST(SysLang, EnvironmentThenLanguageListThenEnglish) {
  using Env = std::optional<std::string>;
  const Env unset;
  struct Case {
    Env lcAll, lcMessages, lang;
    std::optional<std::string> languageList;  // none: `defaults` fails
    const char* expected;
  } cases[] = {
      {unset, unset, "C.UTF-8", unset, "c."},
      {unset, unset, "de_DE.UTF-8", unset, "de"},
      {"C", "", "fr_FR", unset, "fr"},
      {"es_ES", "it_IT", "de_DE", unset, "es"},
      {unset, "PT_br", "de", unset, "pt"},
      {unset, unset, unset, "(\n    \"en-US\",\n    \"de-DE\"\n)\n", "en"},
      {"C", unset, "", "(\n    \"de-DE\"\n)\n", "de"},
      {unset, unset, unset, "(\n    \"fil-PH\"\n)\n", "il"},
      {unset, unset, unset, "(\n    \"zh_CN\"\n)\n", "zh"},
      {unset, unset, unset, "(\n    de\n)\n", "en"},
      {unset, unset, unset, unset, "en"},
  };
  for (const auto& c : cases) {
    // All three variables are set or unset for every row, so the locale of the machine running the
    // tests cannot decide a result.
    ScopedEnv lcAll("LC_ALL", c.lcAll), lcMessages("LC_MESSAGES", c.lcMessages), lang("LANG", c.lang);
    RecordingRunner runner;
    // Answers whatever command is run with the row's list, without looking at the arguments; the
    // test below checks the command itself.
    runner.captureResult = [&](const Argv&) { return c.languageList; };
    EXPECT_EQ(sysLang(runner), c.expected) << c.lang.value_or("-") << " " << c.languageList.value_or("-");
  }
}

TEST(SysLang, AsksDefaultsOnlyWhenTheEnvironmentNamesNoLanguage) {
  ScopedEnv lcAll("LC_ALL", std::nullopt), lcMessages("LC_MESSAGES", std::nullopt), lang("LANG", "C");
  RecordingRunner runner;
  // The result is dropped because only the recorded command matters here.
  sysLang(runner);
  EXPECT_EQ(runner.calls(), (std::vector<Argv>{{"defaults", "read", "-g", "AppleLanguages"}}));

  ScopedEnv named("LANG", "nl_NL.UTF-8");
  // A fresh runner starts with no recorded calls, so the empty list below proves that nl came from
  // LANG alone.
  RecordingRunner quiet;
  EXPECT_EQ(sysLang(quiet), "nl");
  EXPECT_TRUE(quiet.calls().empty());
}

// Field names match in any case, but option names keep their spelling: Launch stays Launch. Of
// repeated fields the later wins, except that null leaves an action as it was while it empties
// opts. A value of the wrong type costs only itself: action 1 gives an empty action and keeps the
// options, and launch "yes" becomes false beside games true.
TEST(DoRequest, DecodesTheFirstValueLeniently) {
  struct Case {
    std::string body;
    // With either value, a complete first object decodes and an unfinished one gives an empty
    // request, even if its action was already readable. Text after the first object is ignored.
    bool cut;
    std::string action;
    Options opts;
  } cases[] = {
      {"", false, "", {}},
      {R"({"action":"install","opts":{"launch":true,"games":false}})", false, "install",
       {{"games", false}, {"launch", true}}},
      {R"({"ACTION":"close","Opts":{"Launch":true}})", false, "close", {{"Launch", true}}},
      {R"({"action":1,"opts":{"launch":true}})", false, "", {{"launch", true}}},
      {R"({"action":"install","opts":{"launch":"yes","games":true}})", false, "install",
       {{"games", true}, {"launch", false}}},
      {R"({"action":"install","opts":[true]})", false, "install", {}},
      {R"({"opts":{"games":true},"OPTS":null})", false, "", {}},
      {R"({"action":"a","ACTION":"b"})", false, "b", {}},
      {R"({"action":"a","Action":null})", false, "a", {}},
      {R"({"action":"open"} and then anything)", false, "open", {}},
      {R"({"action":"open"}{"action":"close"})", false, "open", {}},
      {R"({"action":"open"})", true, "open", {}},
      {R"({"action":"open")", false, "", {}},
      {R"({"action":"open","opts":{)", true, "", {}},
      {R"({"action":'open'})", false, "", {}},
      {R"(["open"])", false, "", {}},
      {"  \n", false, "", {}},
      {R"({"pad":)" + std::string(100, '[') + std::string(100, ']') + R"(,"action":"close"})", false, "close", {}},
  };
  // Both fields are compared in every row, so a row meant for one also shows that the other was
  // not disturbed.
  for (const auto& c : cases) {
    DoRequest decoded = decodeDoRequest(c.body, c.cut);
    EXPECT_EQ(decoded.action, c.action) << c.body;
    EXPECT_EQ(decoded.opts, c.opts) << c.body;
  }
}

// Adds a counter to the request check, so the tests see both the verdict and whether the server's
// touch callback ran.
class Authorized : public ::testing::Test {
 protected:
  bool check(std::string remoteHost, std::string query) {
    http::Request request;
    request.remoteHost = std::move(remoteHost);
    request.query = std::move(query);
    return authorized(server, request);
  }

  const std::string token = "0123456789abcdef0123456789abcdef";
  int touches = 0;
  // Built after token and touches, in declaration order. The callback holds the fixture's this
  // pointer, which stays valid because server is a member of the same fixture.
  UiServer server = [this] {
    UiServer made;
    made.token = token;
    made.touch = [this] { ++touches; };
    return made;
  }();
};

TEST_F(Authorized, LoopbackPeerWithTheFirstTValue) {
  EXPECT_TRUE(check("127.0.0.1", "t=" + token));
  EXPECT_TRUE(check("::1", "mode=install&t=" + token));
  EXPECT_TRUE(check("127.0.0.1", "%74=" + token + "&t=other"));
  // One touch for each of the three accepted requests; the count starts at zero because every test
  // gets a new fixture.
  EXPECT_EQ(touches, 3);
}

// The rows share one fixture, so the single count at the end covers them all. The token must be
// the first t, of full length and in the same case: neither a digit less nor a digit more passes.
TEST_F(Authorized, RefusalsDoNotTouch) {
  const std::string upper = "0123456789ABCDEF0123456789ABCDEF";
  struct Case { const char* remoteHost; std::string query; } cases[] = {
      {"10.0.0.2", "t=" + token},
      {"127.0.0.2", "t=" + token},
      {"::ffff:127.0.0.1", "t=" + token},
      {"", "t=" + token},
      {"127.0.0.1", ""},
      {"127.0.0.1", "t="},
      {"127.0.0.1", "t"},
      {"127.0.0.1", "T=" + token},
      {"127.0.0.1", "t=" + upper},
      {"127.0.0.1", "t=other&t=" + token},
      {"127.0.0.1", "t=" + token.substr(1)},
      {"127.0.0.1", "t=" + token + "0"},
      {"127.0.0.1", "t=" + token + "&x=%zz"},
  };
  for (const auto& c : cases) EXPECT_FALSE(check(c.remoteHost, c.query)) << c.remoteHost << " " << c.query;
  EXPECT_EQ(touches, 0);
}

// Covers both an empty t and no t at all, since either could be taken for a match with the cleared
// token.
TEST_F(Authorized, EmptyTokenAdmitsNobody) {
  server.token.clear();
  EXPECT_FALSE(check("127.0.0.1", "t="));
  EXPECT_FALSE(check("127.0.0.1", ""));
}

TEST(RandToken, ThirtyTwoLowerCaseHexDigitsEachTimeNew) {
  std::string first = randToken().value(), second = randToken().value();
  // No character outside the set was found. An empty string would pass this as well, which is why
  // the length is checked next.
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(first.size(), 32u);
  EXPECT_NE(first, second);
}

// The extension is matched without regard to case, so a.PNG is a PNG image. HTML, JavaScript and
// CSS carry a charset, and a name without an extension falls back to application/octet-stream.
TEST(ContentType, ByExtension) {
  struct Case { const char* name; const char* type; } cases[] = {
      {"index.html", "text/html; charset=utf-8"}, {"app.js", "text/javascript; charset=utf-8"},
      {"logo.svg", "image/svg+xml"}, {"look.css", "text/css; charset=utf-8"}, {"a.PNG", "image/png"},
      {"data.json", "application/json"}, {"README", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(contentType(c.name), c.type) << c.name;
}

}  // namespace
}  // namespace mirvane
