#pragma once
// The detector: scans the process list for known games and keeps the presence state
// up to date.
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "core/platform.h"
#include "core/presence.h"

namespace mirvane {

// The names of the running programs, one a line, each name alone or as a path;
// none when they cannot be listed. Each platform's processNames (system/) gives it:
// `ps` on a Mac, the system's process snapshot on Windows.
using ProcessNames = std::function<std::optional<std::string>()>;

// The key of the first known game in the listing, or "" (also when listing fails).
std::string detectGame(const ProcessNames& processNames);

// One pass: with detection on, scans; with it off, takes "" without scanning. The
// result is stored with the clock's time when it differs from the current game. The
// lock is never held while the list is taken.
void detectPass(Presence& presence, const ProcessNames& processNames, Clock& clock);

// The first pass after timings.detectFirst, then one every timings.detectPeriod,
// until stopping is set: the loop sees it at the end of the wait it is in. The
// shipped program never sets it.
void detectLoop(Presence& presence, const Platform& platform, const ProcessNames& processNames,
                const std::atomic<bool>& stopping);

}  // namespace mirvane
