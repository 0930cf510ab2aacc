/*
 * Keeps the detection flag and current game behind one mutex.
 */
#include "core/presence.h"

namespace mirvane {

void Presence::setDetectOn(bool on) {
  std::lock_guard lock(stateMu_);
  detectOn_ = on;
}

bool Presence::detectOn() const {
  std::lock_guard lock(stateMu_);
  return detectOn_;
}

PresenceSnapshot Presence::snapshot() const {
  std::lock_guard lock(stateMu_);
  return {detectOn_, curGame_, gameSince_};
}

bool Presence::update(std::string_view key, std::int64_t now) {
  std::lock_guard lock(stateMu_);
  // The same key seen again leaves gameSince_ alone, so it still tells when the game was first
  // found.
  if (key == curGame_) return false;
  curGame_ = key;
  gameSince_ = now;
  return true;
}

}  // namespace mirvane
