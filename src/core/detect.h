#pragma once
// The detector: scans the process list for known games and keeps the presence state
// up to date.
#include <string>

#include "core/agent_state.h"
#include "core/process_runner.h"
#include "core/timings.h"

namespace mirvane {

// Lists every process's command name with `ps` and returns the key of the first
// known game in the listing, or "" (also when `ps` fails).
std::string detectGame(ProcessRunner& runner);

// One pass: with detection on, scans; with it off, takes "" without scanning. The
// result is stored with the current time when it differs from the current game. The
// lock is never held while `ps` runs.
void detectPass(Presence& presence, ProcessRunner& runner);

// The first pass after timings.detectFirst, then one every timings.detectPeriod,
// for the life of the process.
[[noreturn]] void detectLoop(AgentState& state, ProcessRunner& runner, const Timings& timings);

}  // namespace mirvane
