#pragma once
// How any other instance of the program reaches the resident agent: its port and the
// one call that asks it to act.
#include <chrono>
#include <string_view>

namespace mirvane {

// The agent's port in the shipped binary.
inline constexpr unsigned short kAgentPort = 47219;

// Asks the agent on 127.0.0.1:port to act on path ("/open" or "/quit"): true exactly
// when it answered 200 within the time-out.
bool pokeAgent(std::string_view path, unsigned short port, std::chrono::milliseconds timeout);

}  // namespace mirvane
