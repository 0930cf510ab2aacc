/*
 * Filters a window list down to the handles of one process's visible, unowned windows, keeping the
 * list's order.
 */
#include "core/window_choice.h"

namespace mirvane {

std::vector<std::uintptr_t> userWindows(const std::vector<TopLevelWindow>& windows, unsigned long process) {
  std::vector<std::uintptr_t> chosen;
  for (const TopLevelWindow& window : windows) {
    if (window.process == process && window.visible && !window.owned) chosen.push_back(window.handle);
  }
  return chosen;
}

}  // namespace mirvane
