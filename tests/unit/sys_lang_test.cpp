// The system language: from the environment, then from the language list.
#include <gtest/gtest.h>

#include "support/recording_runner.h"
#include "support/scoped_env.h"
#include "system/sys_lang.h"

namespace mirvane {
namespace {

using test::RecordingRunner;
using test::ScopedEnv;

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
    ScopedEnv lcAll("LC_ALL", c.lcAll), lcMessages("LC_MESSAGES", c.lcMessages), lang("LANG", c.lang);
    RecordingRunner runner;
    runner.captureResult = [&](const Argv&) { return c.languageList; };
    EXPECT_EQ(sysLang(runner), c.expected) << c.lang.value_or("-") << " " << c.languageList.value_or("-");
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
