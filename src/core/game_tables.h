#pragma once
// The tables behind gameFor: process names, lower-cased, mapped to game keys. Both
// are filled before main runs and only read afterwards. Apart from gameFor, only the
// tests that check every row read them.
#include <string>
#include <unordered_map>

namespace mirvane {

using GameTable = std::unordered_map<std::string, std::string>;

extern const GameTable exeGames;   // executable names with ".exe"
extern const GameTable procGames;  // process names without an extension

}  // namespace mirvane
