// The system language: from the environment, then from the first entry of the
// language list.
#include <gtest/gtest.h>

#include "support/recording_runner.h"
#include "support/scoped_env.h"
#include "system/sys_lang.h"

namespace mirvane {
namespace {

using test::RecordingRunner;
using test::ScopedEnv;

TEST(SysLang, EnvironmentFirst) {
  using Env = std::optional<std::string>;
  const Env unset;
  struct Case {
    Env lcAll, lcMessages, lang;
    const char* expected;
  } cases[] = {
      // A locale with no two-letter language names none: the language list decides.
      {unset, unset, "C.UTF-8", "ja"},
      {"POSIX", unset, unset, "ja"},
      {"C.UTF-8", unset, "tr_TR.UTF-8", "tr"},
      {unset, unset, "fil_PH.UTF-8", "ja"},
      {unset, unset, "sr@latin", "sr"},
      {unset, unset, "de_DE.UTF-8", "de"},
      {"C", "", "fr_FR", "fr"},
      {"es_ES", "it_IT", "de_DE", "es"},
      {unset, "PT_br", "de", "pt"},
  };
  for (const auto& c : cases) {
    ScopedEnv lcAll("LC_ALL", c.lcAll), lcMessages("LC_MESSAGES", c.lcMessages), lang("LANG", c.lang);
    RecordingRunner runner;
    runner.captureResult = [](const Argv&) { return std::optional<std::string>("(\n    \"ja-JP\"\n)\n"); };
    EXPECT_EQ(sysLang(runner), c.expected) << c.lang.value_or("-");
  }
}

// What `defaults read -g AppleLanguages` prints: an entry made only of letters, digits
// and "_" goes without quotes. The first entry is the user's language.
TEST(SysLang, TheFirstEntryOfTheLanguageList) {
  struct Case {
    std::optional<std::string> languageList;  // none: `defaults` failed
    const char* expected;
  } cases[] = {
      {"(\n    \"en-US\",\n    \"de-DE\"\n)\n", "en"},
      {"(\n    tr,\n    \"en-US\"\n)\n", "tr"},
      {"(\n    de\n)\n", "de"},
      {"(\n    ja,\n    en\n)\n", "ja"},
      {"(\n    \"zh-Hans-CN\",\n    \"en-US\"\n)\n", "zh"},
      {"(\n    \"sr-Latn\"\n)\n", "sr"},
      {"(\n    \"es-419\"\n)\n", "es"},
      {"(\n    \"pt_BR\"\n)\n", "pt"},
      {"(\n    \"EN-us\"\n)\n", "en"},
      {"(\n    DE\n)\n", "de"},
      // A subtag of three letters decides nothing: the next entry does.
      {"(\n    \"fil-PH\",\n    \"tr-TR\"\n)\n", "tr"},
      {"(\n    \"yue-Hant-HK\",\n    fil\n)\n", "en"},
      {"(\n    \"fil-PH\"\n)\n", "en"},
      {"(\n)\n", "en"},
      {"", "en"},
      {std::nullopt, "en"},
  };
  ScopedEnv lcAll("LC_ALL", std::nullopt), lcMessages("LC_MESSAGES", std::nullopt), lang("LANG", std::nullopt);
  for (const auto& c : cases) {
    RecordingRunner runner;
    runner.captureResult = [&](const Argv&) { return c.languageList; };
    EXPECT_EQ(sysLang(runner), c.expected) << c.languageList.value_or("(failed)");
  }
}

TEST(SysLang, AsksDefaultsOnlyWhenTheEnvironmentNamesNoLanguage) {
  ScopedEnv lcAll("LC_ALL", std::nullopt), lcMessages("LC_MESSAGES", std::nullopt), lang("LANG", "C");
  RecordingRunner runner;
  sysLang(runner);
  EXPECT_EQ(runner.calls(), (std::vector<Argv>{{"defaults", "read", "-g", "AppleLanguages"}}));

  ScopedEnv named("LANG", "nl_NL.UTF-8");
  RecordingRunner quiet;
  EXPECT_EQ(sysLang(quiet), "nl");
  EXPECT_TRUE(quiet.calls().empty());
}

}  // namespace
}  // namespace mirvane
