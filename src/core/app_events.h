#pragma once
// The events a Mac sends an application where other systems pass arguments: why it
// was started, and later requests to reopen it or to open a link of its scheme.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace mirvane {

struct AppEvent {
  enum class Kind { openApplication, reopenApplication, getURL };
  Kind kind;
  std::string url;  // the link of a get-URL event
};

// Where the program takes its events from.
class AppEventSource {
 public:
  virtual ~AppEventSource() = default;
  // The launch's own event: the first to arrive within wait, or none.
  virtual std::optional<AppEvent> first(std::chrono::milliseconds wait) = 0;
  // Hands every later event to handler, on the thread that delivers it; those that
  // arrived before are handed over at once, in order. handler must not block.
  virtual void forward(std::function<void(const AppEvent&)> handler) = 0;
};

// A system without such events: the launch's own never comes, and it is not waited for.
class NoAppEvents final : public AppEventSource {
 public:
  std::optional<AppEvent> first(std::chrono::milliseconds) override { return std::nullopt; }
  void forward(std::function<void(const AppEvent&)>) override {}
};

// Events posted by a delivering thread, kept until the program takes them.
class AppEventMailbox final : public AppEventSource {
 public:
  void post(AppEvent event);
  std::optional<AppEvent> first(std::chrono::milliseconds wait) override;
  void forward(std::function<void(const AppEvent&)> handler) override;

 private:
  std::mutex mu_;
  std::condition_variable arrived_;
  std::deque<AppEvent> waiting_;
  std::function<void(const AppEvent&)> handler_;
};

}  // namespace mirvane
