/*
 * These tests feed literal argument lists to the code that reads a launch. One function turns the
 * site and the arguments into the address to open, another cuts an argument list down to its
 * leading link, and a third looks for a switch. The rows do not depend on one another, and a
 * failing row prints its first argument.
 */
#include "core/start_address.h"

#include <gtest/gtest.h>

#include "core/version.h"

namespace mirvane {
namespace {

// Both invite and i lead to /i/, and the last invite link wins: first followed by open/x still
// gives first. Scheme and host must match in case from the first character, otherwise the app
// address is used. The code stops at the slash, so a_b-9/more?x=1#f gives a_b-9.
TEST(StartAddress, DeepLinks) {
  const Site site = *Site::parse("https://mirvane.app");
  // The desktop word names the platform the build is for.
  const std::string app = "https://mirvane.app/app/?desktop=" + std::string(platformWord);
  const std::string invite = "https://mirvane.app/i/";
  // Six characters over the limit: the code is cut to its first 64, not refused.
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

// What a launch through the protocol's command keeps of a link that a launcher split
// at its quotes.
TEST(StartAddress, LeadingLinkAlone) {
  struct Case {
    Argv args;
    Argv kept;
  } cases[] = {
      {{}, {}},
      {{"mirvane://invite/abc"}, {"mirvane://invite/abc"}},
      {{"mirvane://invite/x ", "--uninstall", ""}, {"mirvane://invite/x "}},
      {{"mirvane://invite/x ", "--autostart", "x"}, {"mirvane://invite/x "}},
      {{"mirvane://invite/a", "mirvane://invite/b"}, {"mirvane://invite/a"}},
      {{"MIRVANE://invite/abc", "--no-install"}, {"MIRVANE://invite/abc"}},
      {{"MirVane:", "--uninstall"}, {"MirVane:"}},
      // Only a link in first place speaks for the whole line.
      {{"--uninstall", "mirvane://invite/abc"}, {"--uninstall", "mirvane://invite/abc"}},
      {{"mirvane", "--autostart"}, {"mirvane", "--autostart"}},
      {{" mirvane://invite/abc", "--autostart"}, {" mirvane://invite/abc", "--autostart"}},
  };
  // The scheme is matched here without regard to case, unlike in startAddress, but its colon is
  // needed: a bare mirvane leaves the list whole.
  for (const auto& c : cases) EXPECT_EQ(leadingLinkAlone(c.args), c.kept) << (c.args.empty() ? "" : c.args.front());
}

TEST(Argv, SwitchesAreWholeArguments) {
  EXPECT_TRUE(hasArg({"x", "--autostart"}, "--autostart"));
  EXPECT_FALSE(hasArg({"--autostartx", "--AUTOSTART"}, "--autostart"));
}

}  // namespace
}  // namespace mirvane
