#include "core/start_address.h"

#include <gtest/gtest.h>

#include "core/version.h"

namespace mirvane {
namespace {

TEST(StartAddress, DeepLinks) {
  const Site site = *Site::parse("https://mirvane.app");
  // The desktop word names the platform the build is for.
  const std::string app = "https://mirvane.app/app/?desktop=" + std::string(platformWord);
  const std::string invite = "https://mirvane.app/i/";
  const std::string code70(70, 'c');
  struct Case {
    Argv args;
    std::string expected;
  } cases[] = {
      {{}, app},
      {{"--autostart", "other"}, app},
      {{"mirvane://invite/abc"}, invite + "abc"},
      {{"mirvane://i/abc"}, invite + "abc"},
      {{"mirvane://invite/first", "mirvane://i/second"}, invite + "second"},
      {{"mirvane://invite/first", "mirvane://open/x"}, invite + "first"},
      {{"mirvane://invite/" + code70}, invite + std::string(64, 'c')},
      {{"mirvane://invite/a_b-9/more?x=1#f"}, invite + "a_b-9"},
      {{"mirvane://invite/"}, app},
      {{"MIRVANE://invite/abc"}, app},
      {{"mirvane://Invite/abc"}, app},
      {{" mirvane://invite/abc"}, app},
      {{"mirvane://open/abc"}, app},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(startAddress(site, c.args), c.expected) << (c.args.empty() ? "" : c.args.front());
  }
}

TEST(Argv, SwitchesAreWholeArguments) {
  EXPECT_TRUE(hasArg({"x", "--autostart"}, "--autostart"));
  EXPECT_FALSE(hasArg({"--autostartx", "--AUTOSTART"}, "--autostart"));
}

}  // namespace
}  // namespace mirvane
