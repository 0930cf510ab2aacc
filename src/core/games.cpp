/*
 * Maps a process name to a game key through two constant tables. gameFor lower-cases the name once
 * and tries up to three exact lookups, the first hit deciding, so the order of the lookups settles
 * which table wins.
 */
#include "core/games.h"

#include "core/game_tables.h"
#include "text/lower_case.h"

namespace mirvane {

// Keys must be written in lower case: gameFor lower-cases the name but not the table, so a key
// with a capital would never match. Several names may share one game key, as "gta5.exe" and
// "gta5_enhanced.exe" do.
const GameTable exeGames = {
    {"cs2.exe", "cs2"},
    {"valorant-win64-shipping.exe", "valorant"},
    {"league of legends.exe", "lol"},
    {"leagueoflegends.exe", "lol"},
    {"fortniteclient-win64-shipping.exe", "fortnite"},
    {"minecraft.windows.exe", "minecraft"},
    {"minecraftlauncher.exe", "minecraft"},
    {"robloxplayerbeta.exe", "roblox"},
    {"gta5.exe", "gta5"},
    {"gta5_enhanced.exe", "gta5"},
    {"rdr2.exe", "rdr2"},
    {"dota2.exe", "dota2"},
    {"r5apex.exe", "apex"},
    {"r5apex_dx12.exe", "apex"},
    {"tslgame.exe", "pubg"},
    {"rocketleague.exe", "rocketleague"},
    {"fc25.exe", "eafc"},
    {"fc26.exe", "eafc"},
    {"fc27.exe", "eafc"},
    {"overwatch.exe", "overwatch"},
    {"eldenring.exe", "eldenring"},
    {"cyberpunk2077.exe", "cyberpunk"},
    {"palworld-win64-shipping.exe", "palworld"},
    {"helldivers2.exe", "helldivers2"},
    {"terraria.exe", "terraria"},
    {"among us.exe", "amongus"},
    {"rainbowsix.exe", "r6"},
    {"rainbowsix_vulkan.exe", "r6"},
    {"destiny2.exe", "destiny2"},
    {"rustclient.exe", "rust"},
    {"phasmophobia.exe", "phasmophobia"},
    {"metin2client.exe", "metin2"},
    {"knightonline.exe", "knight"},
    {"valheim.exe", "valheim"},
    {"lethal company.exe", "lethal"},
    {"project8.exe", "deadlock"},
    {"marvel-win64-shipping.exe", "rivals"},
    {"genshinimpact.exe", "genshin"},
    {"hogwartslegacy.exe", "hogwarts"},
    {"beamng.drive.x64.exe", "beamng"},
    {"eurotrucks2.exe", "ets2"},
    {"stardew valley.exe", "stardew"},
    {"sotgame.exe", "sot"},
    {"deadbydaylight-win64-shipping.exe", "dbd"},
    {"discovery.exe", "thefinals"},
    {"warframe.x64.exe", "warframe"},
    {"worldoftanks.exe", "wot"},
    {"fallguys_client_game.exe", "fallguys"},
};

// Consulted last, so a row decides only for a name that exeGames lacks even with ".exe" added:
// "robloxplayer" gets this far because "robloxplayer.exe" is no key there.
const GameTable procGames = {
    {"robloxplayer", "roblox"},
    {"leagueoflegends", "lol"},
    {"league of legends", "lol"},
    {"minecraft", "minecraft"},
    {"dota2", "dota2"},
    {"terraria", "terraria"},
    {"stardew valley", "stardew"},
    {"among us", "amongus"},
    {"valheim", "valheim"},
    {"ets2", "ets2"},
    {"eurotrucks2", "ets2"},
    {"genshinimpact", "genshin"},
    {"warframe", "warframe"},
};

std::string gameFor(std::string_view name) {
  const std::string lower = lowerCase(name);
  if (auto it = exeGames.find(lower); it != exeGames.end()) return it->second;
  // Lets a bare name use the executable table: "RocketLeague" becomes "rocketleague", misses, then
  // matches as "rocketleague.exe". The whole name must match, so "dota2 launcher" finds nothing.
  if (auto it = exeGames.find(lower + ".exe"); it != exeGames.end()) return it->second;
  if (auto it = procGames.find(lower); it != procGames.end()) return it->second;
  return "";
}

}  // namespace mirvane
