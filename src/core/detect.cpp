#include "core/detect.h"

#include <string_view>

#include "core/games.h"
#include "core/paths.h"
#include "text/white_space.h"

namespace mirvane {

std::string detectGame(ProcessRunner& runner) {
  std::optional<std::string> listing = runner.capture({"ps", "-axo", "comm="});
  if (!listing) return "";
  std::string_view rest = *listing;
  for (;;) {
    std::size_t end = rest.find('\n');
    std::string key = gameFor(lastElement(trimSpace(rest.substr(0, end))));
    if (!key.empty()) return key;
    if (end == std::string_view::npos) return "";
    rest.remove_prefix(end + 1);
  }
}

void detectPass(Presence& presence, ProcessRunner& runner, Clock& clock) {
  std::string key = presence.detectOn() ? detectGame(runner) : std::string();
  presence.update(key, clock.unixNow());
}

void detectLoop(Presence& presence, const Platform& platform, const std::atomic<bool>& stopping) {
  platform.clock.sleep(platform.timings.detectFirst);
  while (!stopping) {
    detectPass(presence, platform.runner, platform.clock);
    platform.clock.sleep(platform.timings.detectPeriod);
  }
}

}  // namespace mirvane
