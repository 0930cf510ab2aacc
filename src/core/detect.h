#pragma once
// The detector: scans the process list for known games and keeps the presence state
// up to date.
#include <atomic>
#include <string>

#include "core/platform.h"
#include "core/presence.h"

namespace mirvane {

// Lists every process's command name with `ps` and returns the key of the first
// known game in the listing, or "" (also when `ps` fails).
std::string detectGame(ProcessRunner& runner);

// One pass: with detection on, scans; with it off, takes "" without scanning. The
// result is stored with the clock's time when it differs from the current game. The
// lock is never held while `ps` runs.
void detectPass(Presence& presence, ProcessRunner& runner, Clock& clock);

// The first pass after timings.detectFirst, then one every timings.detectPeriod,
// until stopping is set: the loop sees it at the end of the wait it is in. The
// shipped program never sets it.
void detectLoop(Presence& presence, const Platform& platform, const std::atomic<bool>& stopping);

}  // namespace mirvane
