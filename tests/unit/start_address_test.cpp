#include "core/start_address.h"

#include <gtest/gtest.h>

namespace mirvane {
namespace {

TEST(StartAddress, DeepLinks) {
  const std::string site = "https://mirvane.app";
  const std::string code70(70, 'c');
  struct Case {
    Argv args;
    std::string expected;
  } cases[] = {
      {{}, site + "/app/?desktop=mac"},
      {{"--autostart", "other"}, site + "/app/?desktop=mac"},
      {{"mirvane://invite/abc"}, site + "/i/abc"},
      {{"mirvane://i/abc"}, site + "/i/abc"},
      {{"mirvane://invite/first", "mirvane://i/second"}, site + "/i/second"},
      {{"mirvane://invite/first", "mirvane://open/x"}, site + "/i/first"},
      {{"mirvane://invite/" + code70}, site + "/i/" + std::string(64, 'c')},
      {{"mirvane://invite/a_b-9/more?x=1#f"}, site + "/i/a_b-9"},
      {{"mirvane://invite/"}, site + "/app/?desktop=mac"},
      {{"MIRVANE://invite/abc"}, site + "/app/?desktop=mac"},
      {{"mirvane://Invite/abc"}, site + "/app/?desktop=mac"},
      {{" mirvane://invite/abc"}, site + "/app/?desktop=mac"},
      {{"mirvane://open/abc"}, site + "/app/?desktop=mac"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(startAddress(site, c.args), c.expected) << (c.args.empty() ? "" : c.args.front());
  }
}

TEST(StartAddress, SwitchesAreWholeArguments) {
  EXPECT_TRUE(hasArg({"x", "--autostart"}, "--autostart"));
  EXPECT_FALSE(hasArg({"--autostartx", "--AUTOSTART"}, "--autostart"));
}

}  // namespace
}  // namespace mirvane
