#pragma once
// A process runner for in-process tests: records every argument vector and answers
// from what the test set up, starting nothing.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

#include "core/process_runner.h"

namespace mirvane::test {

class RecordingRunner final : public ProcessRunner {
 public:
  struct Process final : StartedProcess {
    void kill() override { killed = true; }
    bool waitEnded(std::chrono::milliseconds bound) override {
      waitedFor = bound;
      return ended(bound);
    }
    bool killed = false;
    std::optional<std::chrono::milliseconds> waitedFor;  // the bound of the last wait
    std::function<bool(std::chrono::milliseconds)> ended;
  };

  std::function<bool(const Argv&)> startOk = [](const Argv&) { return true; };
  std::function<std::optional<int>(const Argv&)> runResult = [](const Argv&) { return 0; };
  std::function<std::optional<std::string>(const Argv&)> captureResult = [](const Argv&) {
    return std::optional<std::string>{};
  };
  // What waiting for a started process gives: by default it has ended at once.
  std::function<bool(std::chrono::milliseconds)> waitResult = [](std::chrono::milliseconds) { return true; };

  std::shared_ptr<StartedProcess> start(const Argv& argv) override {
    record(argv);
    if (!startOk(argv)) return nullptr;
    auto process = std::make_shared<Process>();
    process->ended = waitResult;
    std::lock_guard lock(mu_);
    started_.push_back(process);
    return process;
  }
  std::optional<int> run(const Argv& argv) override {
    record(argv);
    return runResult(argv);
  }
  std::optional<std::string> capture(const Argv& argv) override {
    record(argv);
    return captureResult(argv);
  }
  void reapEnded() override {}
  void terminate(ProcessId id) override {
    {
      std::lock_guard lock(mu_);
      terminated_.push_back(id);
    }
    if (onTerminate) onTerminate(id);
  }
  // Called after each termination is recorded, on the terminating thread.
  std::function<void(ProcessId)> onTerminate;
  void bringForward(ProcessId id) override {
    std::lock_guard lock(mu_);
    broughtForward_.push_back(id);
  }
  bool kill(ProcessId id) override {
    {
      std::lock_guard lock(mu_);
      killed_.push_back(id);
    }
    return onKill(id);
  }
  // Whether a forced end ended the process: by default none is ended, as on a Mac.
  std::function<bool(ProcessId)> onKill = [](ProcessId) { return false; };

  std::vector<Argv> calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }
  // The calls once those that satisfy `counted` number count, or after five seconds.
  std::vector<Argv> waitForCalls(std::size_t count, const std::function<bool(const Argv&)>& counted = [](const Argv&) {
    return true;
  }) const {
    std::unique_lock lock(mu_);
    recorded_.wait_for(lock, std::chrono::seconds(5), [&] {
      return static_cast<std::size_t>(std::count_if(calls_.begin(), calls_.end(), counted)) >= count;
    });
    return calls_;
  }
  std::vector<std::shared_ptr<Process>> started() const {
    std::lock_guard lock(mu_);
    return started_;
  }
  std::vector<ProcessId> terminated() const {
    std::lock_guard lock(mu_);
    return terminated_;
  }
  std::vector<ProcessId> broughtForward() const {
    std::lock_guard lock(mu_);
    return broughtForward_;
  }
  std::vector<ProcessId> killed() const {
    std::lock_guard lock(mu_);
    return killed_;
  }

 private:
  void record(const Argv& argv) {
    std::lock_guard lock(mu_);
    calls_.push_back(argv);
    recorded_.notify_all();
  }

  mutable std::mutex mu_;
  mutable std::condition_variable recorded_;
  std::vector<Argv> calls_;
  std::vector<std::shared_ptr<Process>> started_;
  std::vector<ProcessId> terminated_;
  std::vector<ProcessId> broughtForward_;
  std::vector<ProcessId> killed_;
};

}  // namespace mirvane::test
