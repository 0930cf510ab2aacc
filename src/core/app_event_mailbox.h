#pragma once
// The event source of a system that delivers events on a thread of its own.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

#include "core/app_events.h"

namespace mirvane {

// Events posted by a delivering thread, kept until the program takes them.
class AppEventMailbox final : public AppEventSource {
 public:
  void post(AppEvent event);
  // The system has delivered whatever belonged to the launch: later events are not
  // the launch's own, and no launch waits for one any longer.
  void endLaunch();
  std::optional<AppEvent> launchEvent(std::chrono::milliseconds cap) override;
  void forward(std::function<void(const AppEvent&)> handler) override;

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<AppEvent> waiting_;
  std::size_t launchEventsWaiting_ = 0;  // of the waiting ones, those that came before the end of the launch
  bool launchEnded_ = false;
  std::function<void(const AppEvent&)> handler_;
};

}  // namespace mirvane
