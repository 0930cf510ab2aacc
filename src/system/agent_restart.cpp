#include "system/install.h"
#include "system/installed_copy.h"

namespace mirvane {

void restartAgent(const Platform& platform, const std::string& copy) {
  // Not waited for: the agent runs on, and the program that installed it may end.
  platform.runner.start(startCopy(copy, {"--autostart"}));
}

}  // namespace mirvane
