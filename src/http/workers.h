#pragma once
// Threads for work that may block, each joined rather than left to run on its own, so
// that whoever stops their owner knows every one of them has ended.
#include <atomic>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

namespace mirvane::http {

class Workers {
 public:
  Workers() = default;
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers() { joinAll(); }

  // Runs work on a new thread. Those that have ended are joined first, so a
  // long-lived owner keeps only the threads that still run.
  template <class Work>
  void start(Work work) {
    std::lock_guard lock(mu_);
    std::erase_if(workers_, [](Worker& worker) { return worker.joinIfEnded(); });
    Worker& worker = workers_.emplace_back();
    worker.thread = std::thread([work = std::move(work), &ended = worker.ended]() mutable {
      work();
      ended = true;
    });
  }

  // Waits for every thread started so far.
  void joinAll() {
    std::list<Worker> running;
    {
      std::lock_guard lock(mu_);
      running.swap(workers_);
    }
    for (Worker& worker : running) worker.thread.join();
  }

 private:
  struct Worker {
    bool joinIfEnded() {
      if (!ended) return false;
      thread.join();  // it has only to return
      return true;
    }

    std::thread thread;
    std::atomic<bool> ended = false;
  };

  std::mutex mu_;
  std::list<Worker> workers_;  // a list, so that each thread's flag stays where it is
};

}  // namespace mirvane::http
