// The windows a polite end asks to close and a second wizard brings forward, chosen
// from what the window list says of each: only those the process's user sees.
#include "core/window_choice.h"

#include <gtest/gtest.h>

namespace mirvane {
namespace {

TEST(UserWindows, OnlyTheProcesssVisibleUnownedWindows) {
  constexpr unsigned long kBrowser = 812;
  const std::vector<TopLevelWindow> windows = {
      {1, kBrowser, true, false},   // the app window
      {2, kBrowser, false, false},  // a hidden helper window
      {3, kBrowser, true, true},    // a dialog it owns
      {4, kBrowser, false, true},   // hidden and owned
      {5, 900, true, false},        // another process's window
      {6, 900, true, true},         // another process's dialog, owned by the app window
      {7, kBrowser, true, false},   // a second app window
  };
  EXPECT_EQ(userWindows(windows, kBrowser), (std::vector<std::uintptr_t>{1, 7}));
  EXPECT_EQ(userWindows(windows, 900), (std::vector<std::uintptr_t>{5}));
  EXPECT_TRUE(userWindows(windows, 77).empty());  // a process with no window
  EXPECT_TRUE(userWindows({}, kBrowser).empty());
}

}  // namespace
}  // namespace mirvane
