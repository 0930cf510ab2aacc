#pragma once
// The user's stored choices: prefs.json in a folder (the data directory).
#include <cstdint>
#include <string>

namespace mirvane {

struct prefs {
  bool Games = true;        // game detection on
  bool Autostart = false;   // the choice of starting at login, as last saved
  std::int64_t LastCheck = 0;  // carried over unchanged
  std::string Lang;            // carried over unchanged
};

// Never fails: every field the file does not supply with a usable value keeps its
// default, and a file that is not valid JSON gives all defaults.
prefs loadPrefs(const std::string& folder);

// Replaces folder/prefs.json, creating the folder first; failures go unnoticed.
void savePrefs(const std::string& folder, const prefs& p);

}  // namespace mirvane
