#include "core/app_events.h"

namespace mirvane {

void AppEventMailbox::post(AppEvent event) {
  std::unique_lock lock(mu_);
  if (!handler_) {
    waiting_.push_back(std::move(event));
    lock.unlock();
    arrived_.notify_all();
    return;
  }
  // Delivered outside the lock, so that a handler may post or forward in turn.
  auto handler = handler_;
  lock.unlock();
  handler(event);
}

std::optional<AppEvent> AppEventMailbox::first(std::chrono::milliseconds wait) {
  std::unique_lock lock(mu_);
  if (!arrived_.wait_for(lock, wait, [this] { return !waiting_.empty(); })) return std::nullopt;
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
    lock.unlock();
    handler(event);
  }
}

}  // namespace mirvane
