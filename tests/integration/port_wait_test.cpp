// Taking a port that another socket holds for a while, over real loopback sockets and
// a clock that moves only when the wait sleeps.
#include "core/port_wait.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "http/loopback_socket.h"
#include "http/server.h"
#include "support/manual_clock.h"

namespace mirvane {
namespace {

using namespace std::chrono_literals;

// A port held by a listener until the wait has slept `freedAfter` times (never when
// none): the copy that quits, seen from the one that takes its place.
struct HeldPort {
  explicit HeldPort(std::optional<int> freedAfter) : holder(http::listenLoopback(0)) {
    port = http::boundPort(holder.get());
    if (freedAfter == 0) holder = UniqueFd();
    clock.onSleep = [this, freedAfter](std::chrono::milliseconds) {
      if (++sleeps == freedAfter) holder = UniqueFd();
    };
  }

  // What the system says to one more listener on the port while it is held.
  std::string refusal() const {
    http::listenLoopback(port);
    return http::lastSocketError();
  }

  UniqueFd holder;
  unsigned short port = 0;
  test::ManualClock clock{0};
  int sleeps = 0;
};

struct Case {
  const char* name;
  std::optional<int> freedAfter;  // sleeps of the wait; none: held for good
  bool taken;
  int sleeps;  // of 100 ms each, within the bound of one second
};

const Case kCases[] = {
    {"free at once", 0, true, 0},
    {"freed within the bound", 3, true, 3},
    {"freed as the bound ends", 10, true, 10},
    {"held for good", std::nullopt, false, 10},
};

TEST(PortWait, ListeningWaitsForTheHolderForAtMostTheBound) {
  for (const Case& c : kCases) {
    HeldPort held(c.freedAfter);
    const UniqueFd listener = listenWithin(held.clock, {held.port, 1000ms, 100ms});
    EXPECT_EQ(static_cast<bool>(listener), c.taken) << c.name;
    EXPECT_EQ(held.sleeps, c.sleeps) << c.name;
    if (listener) {
      EXPECT_EQ(http::boundPort(listener.get()), held.port) << c.name;
    }
  }
}

TEST(PortWait, WaitingForAFreePortGivesTheSystemsReasonWhenItStaysTaken) {
  for (const Case& c : kCases) {
    HeldPort held(c.freedAfter);
    const std::optional<std::string> taken = waitPortFree(held.clock, {held.port, 1000ms, 100ms});
    if (c.taken) {
      EXPECT_EQ(taken, std::nullopt) << c.name;
    } else {
      EXPECT_EQ(taken, held.refusal()) << c.name;
      EXPECT_NE(taken, "") << c.name;
    }
    EXPECT_EQ(held.sleeps, c.sleeps) << c.name;
    // Nothing is left listening: the port is as the holder left it.
    EXPECT_EQ(http::loopbackPortFree(held.port), c.taken) << c.name;
  }
}

}  // namespace
}  // namespace mirvane
