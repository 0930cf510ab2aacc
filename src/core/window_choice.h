#pragma once
// Which of the system's top-level windows a polite end asks to close, from facts the
// window list gives: the windows a user could close, and none else.
#include <cstdint>
#include <vector>

namespace mirvane {

struct TopLevelWindow {
  std::uintptr_t handle = 0;
  unsigned long process = 0;  // the process whose thread made it
  bool visible = false;
  bool owned = false;  // it has an owner window: a dialog or a tool window of another
};

// The process's visible, unowned windows: the ones its user sees in the taskbar and
// closes. A hidden helper window or an owned one is the program's own business; a
// close sent there may end it halfway, or end nothing.
std::vector<std::uintptr_t> windowsToClose(const std::vector<TopLevelWindow>& windows, unsigned long process);

}  // namespace mirvane
