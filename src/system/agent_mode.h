#pragma once
// The resident agent: hand the launch to a running agent, or become it.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/agent_state.h"
#include "core/platform.h"
#include "core/site.h"
#include "http/server.h"
#include "http/unique_fd.h"

namespace mirvane {

// The agent's tasks, each on a thread of its own: the server, the detector and the
// two queue consumers, with the state they share. The shipped program never stops
// them, as it ends at once (system/end_process.h); tests do, and every task has ended
// once stop returns. The tasks use the platform: it must outlive them.
class AgentTasks {
 public:
  // Serves the agent's routes on listener, which the server closes when it stops.
  AgentTasks(const Platform& platform, const Site& site, UniqueFd listener);
  ~AgentTasks() { stop(); }
  AgentTasks(const AgentTasks&) = delete;
  AgentTasks& operator=(const AgentTasks&) = delete;

  // Shared, so that a producer that outlives the tasks, such as the system's event
  // forwarding, finds closed queues rather than freed ones.
  const std::shared_ptr<AgentState>& state() const { return state_; }

  // Stops the server, closes both queues and waits for every task; the detector
  // ends at the end of the wait it is in.
  void stop();

 private:
  const std::shared_ptr<AgentState> state_;
  std::atomic<bool> stopping_ = false;
  http::ServerThread server_;
  std::vector<std::thread> threads_;
};

// Hands the launch to a running agent, or opens the window and becomes the agent.
// Returns when the launch flow is done: at once after a hand-off or a plain launch
// (no tasks), or at the seventh consecutive miss of the window, handing back the
// agent's tasks, which run on. With autostart no window is opened and none is
// watched: it never returns.
std::unique_ptr<AgentTasks> runAgent(const Platform& platform, const Site& site, const std::string& start,
                                     bool autostart);

// The watch loop: returns at the seventh consecutive check that finds no window.
// Each tick also gives back to the system whatever a burst of connections freed
// since the last one, so that between bursts the agent holds what it uses.
void watchWindow(const Platform& platform);

// What an agent that watches no window does until a quit ends the process: it
// reaps, at the pace of the watch, the `open` of each window it opened, and gives
// back freed memory as the watch loop does.
[[noreturn]] void reapForever(const Platform& platform);

// Opens a window for every item of openReq: on its address, or on the site's app
// page. Returns once the queue is closed.
void openConsumer(const Platform& platform, AgentState& state, const Site& site);

// Ends the process on the first item of quitReq; returns without ending it when the
// queue is closed first.
void quitConsumer(const Platform& platform, AgentState& state);

}  // namespace mirvane
