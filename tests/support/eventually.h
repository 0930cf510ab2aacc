#pragma once
// Waiting for what another thread does, without a fixed sleep.
#include <chrono>
#include <functional>
#include <thread>

namespace mirvane::test {

// Whether condition holds, looked at every 10 ms for up to limit.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace mirvane::test
