#pragma once
// Which known game the user plays and since when: written by the detector, read by
// the "/game" route, both through one lock so a key always comes with its time.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace mirvane {

struct PresenceSnapshot {
  bool detectOn = true;
  std::string curGame;
  std::int64_t gameSince = 0;  // whole Unix seconds
};

class Presence {
 public:
  // Agent mode sets this once, before the detector and the service start.
  void setDetectOn(bool on);
  bool detectOn() const;

  // All three values from one critical section.
  PresenceSnapshot snapshot() const;

  // Stores key as the current game, found at now, when it differs from the current
  // one; returns whether it did. A change to "" (the game ended) counts as a change.
  bool update(std::string_view key, std::int64_t now);

 private:
  mutable std::mutex stateMu_;
  bool detectOn_ = true;
  std::string curGame_;
  std::int64_t gameSince_ = 0;
};

}  // namespace mirvane
