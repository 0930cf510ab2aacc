#pragma once
// What the agent's tasks share: the presence state and the two request queues that
// the "/open" and "/quit" routes fill. Agent mode creates it.
#include "core/bounded_queue.h"
#include "core/presence.h"

namespace mirvane {

// The queues' items carry no data: each asks for one window on the standard start
// address, or for the end of the process.
struct OpenRequest {};
struct QuitRequest {};

struct AgentState {
  Presence presence;
  BoundedQueue<OpenRequest> openReq{4};
  BoundedQueue<QuitRequest> quitReq{1};
};

}  // namespace mirvane
