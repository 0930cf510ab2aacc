#pragma once
// What the agent's tasks share for the life of the process: the presence state and
// the two request queues that the "/open" and "/quit" routes fill.
#include "core/bounded_queue.h"
#include "core/presence.h"

namespace mirvane {

// A queued request carries no data.
struct Signal {};

struct AgentState {
  Presence presence;
  BoundedQueue<Signal> openReq{4};
  BoundedQueue<Signal> quitReq{1};
};

// The process-wide state, created before main runs and never destroyed.
AgentState& agentState();

}  // namespace mirvane
