/*
 * Turns the list of running programs into a game key and passes it on at a steady pace: detectLoop
 * times the passes, detectPass picks the key, detectGame finds it line by line.
 */
#include "core/detect.h"

#include <string_view>

#include "core/games.h"
#include "core/paths.h"
#include "text/white_space.h"

namespace mirvane {

std::string detectGame(const ProcessNames& processNames) {
  std::optional<std::string> listing = processNames();
  if (!listing) return "";
  std::string_view rest = *listing;
  for (;;) {
    std::size_t end = rest.find('\n');
    // Without a line feed, end is npos and substr takes all that is left, so an unterminated last
    // line is still looked up before the loop gives up.
    std::string key = gameFor(lastElement(trimSpace(rest.substr(0, end))));
    if (!key.empty()) return key;
    if (end == std::string_view::npos) return "";
    rest.remove_prefix(end + 1);
  }
}

void detectPass(Presence& presence, const ProcessNames& processNames, Clock& clock) {
  std::string key = presence.detectOn() ? detectGame(processNames) : std::string();
  presence.update(key, clock.unixNow());
}

void detectLoop(Presence& presence, const Platform& platform, const ProcessNames& processNames,
                const std::atomic<bool>& stopping) {
  platform.clock.sleep(platform.timings.detectFirst);
  while (!stopping) {
    detectPass(presence, processNames, platform.clock);
    platform.clock.sleep(platform.timings.detectPeriod);
  }
}

}  // namespace mirvane
