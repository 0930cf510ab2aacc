#pragma once
// The events a Mac sends an application where other systems pass arguments: the link
// that started it, and later requests to reopen it or to open a link of its scheme.
// A plain launch brings none: the system's own handling completes it.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace mirvane {

struct AppEvent {
  enum class Kind { reopenApplication, getURL };
  Kind kind;
  std::string url;  // the link of a get-URL event
};

// Where the program takes its events from.
class AppEventSource {
 public:
  virtual ~AppEventSource() = default;
  // The launch's own event: the first to arrive before the system marks the end of
  // the launch, waited for until that mark or for at most cap; none if the launch
  // brought none.
  virtual std::optional<AppEvent> launchEvent(std::chrono::milliseconds cap) = 0;
  // Hands every later event to handler, on the thread that delivers it; those that
  // arrived before are handed over at once, in order. handler must not block.
  virtual void forward(std::function<void(const AppEvent&)> handler) = 0;
};

// A system without such events: the launch's own never comes, and it is not waited for.
class NoAppEvents final : public AppEventSource {
 public:
  std::optional<AppEvent> launchEvent(std::chrono::milliseconds) override { return std::nullopt; }
  void forward(std::function<void(const AppEvent&)>) override {}
};

}  // namespace mirvane
