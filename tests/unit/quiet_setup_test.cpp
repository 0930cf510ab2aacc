// What a deployment tool's command line asks for, and the one line it reads back when
// a step failed.
#include "system/quiet_setup.h"

#include <gtest/gtest.h>

namespace mirvane {
namespace {

TEST(QuietSetup, QuietWithOneOfInstallAndUninstallIsThatSetup) {
  const struct {
    Argv args;
    std::optional<QuietSetup> asked;
  } cases[] = {
      {{"--install", "--quiet"}, QuietSetup::install},
      {{"--quiet", "--uninstall"}, QuietSetup::removal},
      {{"--uninstall", "--quiet", "--quiet"}, QuietSetup::removal},
      // Neither or both: nothing a tool could mean for sure, and nothing to show it on.
      {{"--quiet"}, QuietSetup::unclear},
      {{"--install", "--uninstall", "--quiet"}, QuietSetup::unclear},
      // Without --quiet the wizard runs as ever; the switches are whole words only.
      {{"--install"}, std::nullopt},
      {{"--uninstall"}, std::nullopt},
      {{"--Quiet", "--install"}, std::nullopt},
      {{"--quiet=1", "--install"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(quietSetup(c.args), c.asked) << testing::PrintToString(c.args);
}

TEST(QuietSetup, AFailureIsOneLineWithTheSetupTheErrorKeyAndTheReason) {
  const struct {
    QuietSetup setup;
    std::string_view error;
    std::string line;
  } cases[] = {
      {QuietSetup::install, "e_short|C:/Users/a/Desktop/Mirvane.lnk: not Mirvane's shortcut, left in place",
       "Mirvane: the installation failed: e_short: C:/Users/a/Desktop/Mirvane.lnk: not Mirvane's shortcut, left in place\n"},
      {QuietSetup::removal, "e_files|C:/x: Access is denied.",
       "Mirvane: the removal failed: e_files: C:/x: Access is denied.\n"},
      // A step that gives no reason.
      {QuietSetup::install, "e_dir|", "Mirvane: the installation failed: e_dir\n"},
      // A reason over several lines stays on one, so that a log line is the whole failure.
      {QuietSetup::removal, "e_unreg|HKCU\\Software: first\r\nsecond\nthird",
       "Mirvane: the removal failed: e_unreg: HKCU\\Software: first  second third\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(failureLine(c.setup, c.error), c.line) << c.error;
}

}  // namespace
}  // namespace mirvane
