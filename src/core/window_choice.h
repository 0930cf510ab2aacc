#pragma once
// Which of the system's top-level windows are a process's own as its user sees them,
// from facts the window list gives: those a polite end asks to close, and the one a
// second wizard brings to the front.
#include <cstdint>
#include <vector>

namespace mirvane {

struct TopLevelWindow {
  std::uintptr_t handle = 0;
  unsigned long process = 0;  // the process whose thread made it
  bool visible = false;
  bool owned = false;  // it has an owner window: a dialog or a tool window of another
};

// The process's visible, unowned windows: the ones its user sees in the taskbar,
// closes and brings forward. A hidden helper window or an owned one is the program's own business; a
// close sent there may end it halfway, or end nothing.
std::vector<std::uintptr_t> userWindows(const std::vector<TopLevelWindow>& windows, unsigned long process);

}  // namespace mirvane
