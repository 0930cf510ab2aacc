#include "system/posix/posix_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace mirvane {
namespace {

// What waitid tells about this process's children without reaping any (WNOWAIT).
enum class Children { none, running, ended };

Children children() {
  siginfo_t info{};
  if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1) return Children::none;
  return info.si_pid == 0 ? Children::running : Children::ended;
}

int threadCount() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
  return -1;
}

TEST(PosixRunner, RunsWithoutAShell) {
  PosixRunner runner;
  EXPECT_EQ(runner.run({"sh", "-c", "exit 3"}), 3);
  EXPECT_EQ(runner.run({"/no/such/program"}), std::nullopt);
  EXPECT_EQ(runner.capture({"printf", "%s|", "a b", "$HOME;`x`"}), "a b|$HOME;`x`|");
  EXPECT_EQ(runner.capture({"false"}), std::nullopt);
  // Standard input reads nothing: cat ends at once.
  EXPECT_EQ(runner.capture({"cat"}), "");
  EXPECT_EQ(runner.start({"/no/such/program"}), nullptr);
}

TEST(PosixRunner, StartingAddsNoThreadAndKillReapsAtOnce) {
  PosixRunner runner;
  const int before = threadCount();
  auto sleeper = runner.start({"sleep", "30"});
  ASSERT_TRUE(sleeper);
  EXPECT_EQ(threadCount(), before);
  sleeper->kill();
  EXPECT_EQ(children(), Children::none);  // killed and reaped, no zombie left
  sleeper->kill();                        // after the reap: does nothing
}

// A wait ends with the child, reaped, or at its bound with the child still running.
TEST(PosixRunner, WaitingEndsWithTheChildOrAtTheBound) {
  PosixRunner runner;
  auto quick = runner.start({"sh", "-c", "sleep 0.2"});
  ASSERT_TRUE(quick);
  EXPECT_TRUE(quick->waitEnded(std::chrono::seconds(10)));
  EXPECT_EQ(children(), Children::none);
  EXPECT_TRUE(quick->waitEnded(std::chrono::seconds(10)));  // reaped already: ended

  auto slow = runner.start({"sleep", "30"});
  EXPECT_FALSE(slow->waitEnded(std::chrono::milliseconds(50)));
  EXPECT_EQ(children(), Children::running);
  slow->kill();
}

TEST(PosixRunner, EndedChildrenAreReapedByTheNextCall) {
  PosixRunner runner;
  auto first = runner.start({"true"});
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(runner.start({"true"}));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (children() != Children::none && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    runner.run({"true"});
  }
  EXPECT_EQ(children(), Children::none);

  // A handle of a reaped child never reaches the child that got its id, or any other.
  auto later = runner.start({"sleep", "30"});
  first->kill();
  EXPECT_EQ(children(), Children::running);
  later->kill();
  EXPECT_EQ(children(), Children::none);
}

TEST(PosixRunner, ReapingCollectsEndedChildrenWithoutAnotherStart) {
  PosixRunner runner;
  ASSERT_TRUE(runner.start({"true"}));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (children() != Children::ended && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(children(), Children::ended);  // a zombie until someone reaps it
  runner.reapEnded();
  EXPECT_EQ(children(), Children::none);
}

TEST(PosixRunner, SweepsLeaveOtherCallsTheirOwnChildren) {
  PosixRunner runner;
  std::thread starter([&runner] {
    for (int i = 0; i < 30; ++i) runner.start({"true"});
  });
  // Each run waits for its own child; a sweep on the other thread must not take it.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(runner.run({"sh", "-c", "exit 3"}), 3);
  starter.join();
}

}  // namespace
}  // namespace mirvane
