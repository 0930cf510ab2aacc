#pragma once
// What in-process tests put into a Platform: places re-rooted into a temporary folder,
// shortened timings, and an end of the process that is only counted.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "core/timings.h"
#include "system/posix/mac_places.h"

namespace mirvane::test {

// The places of a program at executable, re-rooted into root: HOME is root/home,
// TMPDIR root/tmp, the system's Applications folder root/Applications and the
// registration tool root/lsregister.
inline Places placesIn(const std::string& root, const std::string& executable) {
  Places places = systemPlaces(executable, root + "/home", root + "/tmp");
  places.applications = root + "/Applications";
  places.lsregister = root + "/lsregister";
  return places;
}

// Every wait short, so that a test never sits through the real ones.
inline Timings quickTimings() {
  using namespace std::chrono_literals;
  Timings timings;
  timings.registerWait = 1ms;
  timings.closeDelay = 5ms;
  timings.launchDelay = 5ms;
  timings.watchdogPeriod = 20ms;
  timings.windowEndBound = 50ms;
  timings.windowEndPoll = 5ms;
  timings.wizardWindowEndBound = 50ms;
  return timings;
}

// Counts the times the process would have ended.
class Exits {
 public:
  void record() {
    std::lock_guard lock(mu_);
    ++count_;
    changed_.notify_all();
  }
  // The count once it has reached wanted, or after five seconds.
  int waitFor(int wanted) {
    std::unique_lock lock(mu_);
    changed_.wait_for(lock, std::chrono::seconds(5), [&] { return count_ >= wanted; });
    return count_;
  }
  int now() {
    std::lock_guard lock(mu_);
    return count_;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  int count_ = 0;
};

}  // namespace mirvane::test
