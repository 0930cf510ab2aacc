#include "core/detect.h"

#include <chrono>
#include <string_view>
#include <thread>

#include "core/games.h"
#include "core/paths.h"
#include "core/unix_time.h"
#include "core/white_space.h"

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

void detectPass(Presence& presence, ProcessRunner& runner) {
  std::string key = presence.detectOn() ? detectGame(runner) : std::string();
  presence.update(key, unixNow());
}

void detectLoop(AgentState& state, ProcessRunner& runner, const Timings& timings) {
  std::this_thread::sleep_for(timings.detectFirst);
  for (;;) {
    detectPass(state.presence, runner);
    std::this_thread::sleep_for(timings.detectPeriod);
  }
}

}  // namespace mirvane
