#include "core/app_event_mailbox.h"

namespace mirvane {

void AppEventMailbox::post(AppEvent event) {
  std::unique_lock lock(mu_);
  if (!handler_) {
    waiting_.push_back(std::move(event));
    if (!launchEnded_) ++launchEventsWaiting_;
    lock.unlock();
    changed_.notify_all();
    return;
  }
  // Delivered outside the lock, so that a handler may post or forward in turn.
  auto handler = handler_;
  lock.unlock();
  handler(event);
}

void AppEventMailbox::endLaunch() {
  {
    std::lock_guard lock(mu_);
    launchEnded_ = true;
  }
  changed_.notify_all();
}

std::optional<AppEvent> AppEventMailbox::launchEvent(std::chrono::milliseconds cap) {
  std::unique_lock lock(mu_);
  changed_.wait_for(lock, cap, [this] { return launchEventsWaiting_ > 0 || launchEnded_; });
  if (launchEventsWaiting_ == 0) return std::nullopt;
  --launchEventsWaiting_;
  AppEvent event = std::move(waiting_.front());
  waiting_.pop_front();
  return event;
}

void AppEventMailbox::forward(std::function<void(const AppEvent&)> handler) {
  // Earlier events go first and in order: the handler takes over only once none is
  // left waiting, so one posted meanwhile queues behind them.
  for (;;) {
    std::unique_lock lock(mu_);
    if (waiting_.empty()) {
      handler_ = std::move(handler);
      return;
    }
    AppEvent event = std::move(waiting_.front());
    waiting_.pop_front();
    if (launchEventsWaiting_ > 0) --launchEventsWaiting_;
    lock.unlock();
    handler(event);
  }
}

}  // namespace mirvane
