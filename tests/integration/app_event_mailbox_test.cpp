// The mailbox between the thread that the system delivers events on and the program:
// which event is the launch's own, and that every other one reaches the program once,
// in order.
#include <gtest/gtest.h>

#include <thread>
#include <variant>

#include "core/app_event_mailbox.h"

namespace mirvane {
namespace {

using namespace std::chrono_literals;

struct EndOfLaunch {};
using Step = std::variant<AppEvent, EndOfLaunch>;

AppEvent link(std::string url) { return {AppEvent::Kind::getURL, std::move(url)}; }

void deliver(AppEventMailbox& mailbox, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (const auto* event = std::get_if<AppEvent>(&step))
      mailbox.post(*event);
    else
      mailbox.endLaunch();
  }
}

std::vector<std::string> forwarded(AppEventMailbox& mailbox) {
  std::vector<std::string> urls;
  mailbox.forward([&](const AppEvent& event) { urls.push_back(event.url); });
  return urls;
}

// The system delivers on a thread of its own while the launch waits, and whenever it
// gets there: what is the launch's depends only on the order of the events and the
// mark, never on how late they come. The cap is far off; the mark ends every wait.
TEST(AppEventMailbox, TheLaunchsOwnEventIsTheFirstBeforeTheEndOfTheLaunch) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::optional<std::string> launchs;
    std::vector<std::string> later;
  } cases[] = {
      {"an event, then the mark", {link("a"), EndOfLaunch{}}, "a", {}},
      {"the mark comes after later events too", {link("a"), link("b"), EndOfLaunch{}}, "a", {"b"}},
      {"an event after the mark is a later one", {link("a"), EndOfLaunch{}, link("b")}, "a", {"b"}},
      {"no event before the mark", {EndOfLaunch{}, link("b")}, std::nullopt, {"b"}},
      {"no event at all", {EndOfLaunch{}}, std::nullopt, {}},
      {"a mark that never comes", {link("a")}, "a", {}},
  };
  for (const Case& c : cases) {
    AppEventMailbox mailbox;
    std::thread system([&] { deliver(mailbox, c.steps); });
    const std::optional<AppEvent> launchs = mailbox.launchEvent(10min);
    system.join();
    EXPECT_EQ(launchs ? std::optional(launchs->url) : std::nullopt, c.launchs) << c.name;
    EXPECT_EQ(forwarded(mailbox), c.later) << c.name;
  }
}

// A start from a shell: no event and no mark. The launch goes on after the cap, and
// an event that comes after all is a later one.
TEST(AppEventMailbox, ALaunchWithoutEventsGoesOnAfterTheCap) {
  AppEventMailbox mailbox;
  EXPECT_EQ(mailbox.launchEvent(20ms), std::nullopt);
  std::vector<std::string> later;
  mailbox.forward([&](const AppEvent& event) { later.push_back(event.url); });
  mailbox.post(link("late"));
  EXPECT_EQ(later, std::vector<std::string>{"late"});
}

TEST(AppEventMailbox, KeepsEventsUntilForwardedThenHandsThemOnInOrder) {
  AppEventMailbox mailbox;
  mailbox.endLaunch();
  mailbox.post(link("one"));
  mailbox.post(link("two"));
  std::vector<std::string> handed;
  mailbox.forward([&](const AppEvent& event) {
    handed.push_back(event.url);
    // One posted by the handler itself comes after those that were waiting.
    if (event.url == "one") mailbox.post(link("from the handler"));
  });
  mailbox.post(link("three"));
  EXPECT_EQ(handed, (std::vector<std::string>{"one", "two", "from the handler", "three"}));
}

}  // namespace
}  // namespace mirvane
