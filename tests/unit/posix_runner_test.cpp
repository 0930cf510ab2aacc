#include "system/posix_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

namespace mirvane {
namespace {

TEST(PosixRunner, RunsWithoutAShell) {
  PosixRunner runner;
  EXPECT_EQ(runner.run({"sh", "-c", "exit 3"}), 3);
  EXPECT_EQ(runner.run({"/no/such/program"}), std::nullopt);
  EXPECT_EQ(runner.capture({"printf", "%s|", "a b", "$HOME;`x`"}), "a b|$HOME;`x`|");
  EXPECT_EQ(runner.capture({"false"}), std::nullopt);
  // Standard input reads nothing: cat ends at once.
  EXPECT_EQ(runner.capture({"cat"}), "");
}

TEST(PosixRunner, StartedChildrenAreReapedAndKilledSafely) {
  PosixRunner runner;
  auto sleeper = runner.start({"sleep", "30"});
  ASSERT_TRUE(sleeper);
  sleeper->kill();
  for (int i = 0; i < 50; ++i) {
    auto quick = runner.start({"true"});
    ASSERT_TRUE(quick);
  }
  // Every child is reaped in the background once it ended: soon no child is left,
  // not even a zombie. WNOWAIT looks without reaping.
  auto noChildren = [] {
    siginfo_t info{};
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!noChildren() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(noChildren());
  sleeper->kill();  // after the reap: does nothing
  EXPECT_EQ(runner.start({"/no/such/program"}), nullptr);
}

}  // namespace
}  // namespace mirvane
