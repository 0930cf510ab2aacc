#pragma once
// The user's stored choices: prefs.json in a folder (the data directory).
#include <cstdint>
#include <optional>
#include <string>

#include "core/failure.h"

namespace mirvane {

struct Prefs {
  bool games = true;          // game detection on
  bool autostart = false;     // the choice of starting at login, as last saved
  std::int64_t lastCheck = 0;  // carried over unchanged
  std::string lang;            // carried over unchanged
  // The shortcuts last chosen, where the platform makes them; none where it makes
  // none, or in a file written before they were kept.
  std::optional<bool> desktop{};
  std::optional<bool> startmenu{};

  friend bool operator==(const Prefs&, const Prefs&) = default;
};

// Never fails: every field the file does not supply with a usable value keeps its
// default, and a file that is not valid JSON gives all defaults.
Prefs loadPrefs(const std::string& folder);

// Replaces folder/prefs.json, creating the folder first. None once written; else why
// not, which a caller that only carries the file's fields over may ignore. A shortcut
// choice that is none stays out of the file: a platform without shortcuts writes the
// four keys it always wrote.
Failure savePrefs(const std::string& folder, const Prefs& p);

}  // namespace mirvane
