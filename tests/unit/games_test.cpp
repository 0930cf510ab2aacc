#include "core/games.h"

#include <gtest/gtest.h>

#include "core/game_tables.h"
#include "text/lower_case.h"

namespace mirvane {
namespace {

TEST(Games, TablesHoldEveryRow) {
  EXPECT_EQ(exeGames.size(), 48u);
  EXPECT_EQ(procGames.size(), 13u);
  for (const auto* table : {&exeGames, &procGames})
    for (const auto& [name, key] : *table) {
      EXPECT_EQ(lowerCase(name), name);
      EXPECT_FALSE(key.empty());
    }
}

TEST(Games, GameForLooksUpTheLowerCasedName) {
  struct Case { const char* name; const char* key; } cases[] = {
      {"Stardew Valley", "stardew"},          // procGames, also exeGames with ".exe"
      {"Minecraft", "minecraft"},             // procGames
      {"minecraft.windows.exe", "minecraft"},  // exeGames as it is
      {"cs2", "cs2"},                         // exeGames with ".exe"
      {"CS2.EXE", "cs2"},
      {"dota2", "dota2"},
      {"robloxplayer", "roblox"},  // only procGames: exeGames has "robloxplayerbeta.exe"
      {"RobloxPlayerBeta", "roblox"},
      {"Among Us", "amongus"},
      {"beamng.drive.x64", "beamng"},
      {"FC26.exe", "eafc"},
      {"ets2", "ets2"},
      {"ETS2.exe", ""},  // procGames has no ".exe" look-up
      {"robloxplayer.exe", ""},
      {"terraria.app", ""},
      {" terraria", ""},  // trimming is the scan's job
      {"", ""},
      {".exe", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(gameFor(c.name), c.key) << c.name;
}

TEST(Games, GameForLowerCasesEveryLetter) {
  // U+212A KELVIN SIGN lower-cases to k, U+0130 to i: not only ASCII counts.
  EXPECT_EQ(gameFor("\xE2\x84\xAAnightOnline"), "knight");
  EXPECT_EQ(gameFor("GENSH\xC4\xB0NIMPACT"), "genshin");
  EXPECT_EQ(gameFor("WARFRAME.X64.EXE"), "warframe");
}

TEST(LowerCase, MapsLettersOfEveryScript) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"ABC xyz 123", "abc xyz 123"},
      {"ÀÉÎÕÜ ÇÑ Ÿ", "àéîõü çñ ÿ"},
      {"ĞİŞ", "ğiş"},
      {"ΑΒΓ ΣΊΣΥΦΟΣ", "αβγ σίσυφοσ"},
      {"ПРИВЕТ Ёж", "привет ёж"},
      {"ԱԲԳ", "աբգ"},
      {"ẞ Ω K", "ß ω k"},  // sharp s, ohm and kelvin signs
      {"ＡＢＣ", "ａｂｃ"},    // fullwidth
      {"𐐀𐐁", "𐐨𐐩"},        // Deseret, four bytes
      {"ß ǅ ſ", "ß ǆ ſ"},
      {"日本語", "日本語"},
      {"a\xFF" "B\xC3", "a\xFF" "b\xC3"},  // invalid bytes stay
  };
  for (const auto& c : cases) EXPECT_EQ(lowerCase(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace mirvane
