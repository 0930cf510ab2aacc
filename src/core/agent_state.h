#pragma once
// What the agent's tasks share: the presence state and the two request queues that
// the "/open" and "/quit" routes fill. Agent mode creates it.
#include <string>

#include "core/bounded_queue.h"
#include "core/presence.h"

namespace mirvane {

// An item of openReq asks for one window; an item of quitReq for the end of the
// process.
struct OpenRequest {
  std::string address;  // "" for the standard start address
};
struct QuitRequest {};

struct AgentState {
  Presence presence;
  BoundedQueue<OpenRequest> openReq{4};
  BoundedQueue<QuitRequest> quitReq{1};
};

}  // namespace mirvane
