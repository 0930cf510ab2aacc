#include "system/invite_hand_over.h"

#include "core/start_address.h"
#include "system/installed_copy.h"

namespace mirvane {

std::optional<Argv> inviteHandOver(const Places& places, const AppEvent& event) {
  const std::optional<std::string> link = inviteLink(event);
  const std::string copy = link ? findInstalledCopy(places).path : "";
  if (copy.empty()) return std::nullopt;
  // A new process of that very copy, the link on its command line, which it opens as
  // a launch from the link would. Handed as a link instead, it could go back to a
  // process of the same identifier: this one.
  return startCopy(copy, {*link});
}

void handOver(const Platform& platform, const Argv& command) {
  if (auto started = platform.runner.start(command)) started->waitEnded(platform.timings.handOverWait);
}

}  // namespace mirvane
