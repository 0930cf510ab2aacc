#pragma once
// The known games: process names, lower-cased, mapped to the short keys the site's
// page receives. Both tables are filled before main runs and only read afterwards.
#include <string>
#include <string_view>
#include <unordered_map>

namespace mirvane {

using GameTable = std::unordered_map<std::string, std::string>;

extern const GameTable exeGames;   // executable names with ".exe"
extern const GameTable procGames;  // process names without an extension

// The game key of a process name, or "": the lower-cased name is looked up in
// exeGames, then with ".exe" appended in exeGames, then in procGames.
std::string gameFor(std::string_view name);

}  // namespace mirvane
