// The Settings entry's date and size as Windows reads them.
#include "system/windows/settings_entry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "system/windows/windows_paths.h"
#include "text/utf16.h"

namespace mirvane {
namespace {

using namespace std::chrono;

TEST(SettingsEntry, InstallDateIsYearMonthDayInEightDigits) {
  const struct {
    year_month_day day;
    const wchar_t* text;
  } cases[] = {
      {2026y / December / 18d, L"20261218"},
      {2027y / January / 5d, L"20270105"},  // a month and a day below ten keep their zero
      {2028y / February / 29d, L"20280229"},
  };
  for (const auto& c : cases) EXPECT_EQ(installDate(c.day), c.text);
}

TEST(SettingsEntry, SizeCountsEveryFileInTheFolderRoundedUpToKiB) {
  const std::filesystem::path folder =
      widen(temporaryFolder() + "mirvane-size-test-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder / "sub" / "deeper");
  auto lay = [](const std::filesystem::path& file, std::size_t bytes) {
    std::ofstream(file, std::ios::binary) << std::string(bytes, 'x');
  };
  EXPECT_EQ(folderSizeInKiB(narrow(folder.wstring())), 0UL);
  lay(folder / "Mirvane.exe", 2048);
  EXPECT_EQ(folderSizeInKiB(narrow(folder.wstring())), 2UL);
  // The files of every subfolder count, and the total is rounded up once.
  lay(folder / "site.url", 600);
  lay(folder / "sub" / "deeper" / "file", 600);
  EXPECT_EQ(folderSizeInKiB(narrow(folder.wstring())), 4UL);
  EXPECT_EQ(folderSizeInKiB(narrow((folder / "missing").wstring())), 0UL);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mirvane
