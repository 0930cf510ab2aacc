#pragma once
// The detector: scans the process list for known games and keeps the presence state
// up to date.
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
// for the life of the process.
[[noreturn]] void detectLoop(Presence& presence, Platform& platform);

}  // namespace mirvane
