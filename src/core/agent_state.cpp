#include "core/agent_state.h"

namespace mirvane {

AgentState& agentState() {
  // Never destroyed: the consumers may still wait on the queues while the process ends.
  static AgentState* state = new AgentState;
  return *state;
}

namespace {
// The queues exist from process start, before any task could ask for them.
[[maybe_unused]] const AgentState& createdBeforeMain = agentState();
}  // namespace

}  // namespace mirvane
