#include "system/windows/settings_entry.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <limits>

#include "text/utf16.h"

namespace mirvane {

std::wstring installDate(const std::chrono::year_month_day& day) {
  wchar_t text[16];
  std::swprintf(text, std::size(text), L"%04d%02u%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

std::chrono::year_month_day localToday() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {std::chrono::year(now.wYear), std::chrono::month(now.wMonth), std::chrono::day(now.wDay)};
}

unsigned long folderSizeInKiB(const std::string& folder) {
  namespace fs = std::filesystem;
  std::uintmax_t bytes = 0;
  std::error_code error;
  // Links to folders are not followed: what they lead to is not the installation's.
  for (fs::recursive_directory_iterator entry(fs::path(widen(folder)), fs::directory_options::skip_permission_denied,
                                              error),
       end;
       !error && entry != end; entry.increment(error)) {
    std::error_code unreadable;
    if (entry->is_symlink(unreadable) || !entry->is_regular_file(unreadable)) continue;
    const std::uintmax_t size = entry->file_size(unreadable);
    if (!unreadable) bytes += size;
  }
  // The entry's number is a DWORD: a folder of 4 TiB or more says so.
  return static_cast<unsigned long>(std::min<std::uintmax_t>((bytes + 1023) / 1024, std::numeric_limits<DWORD>::max()));
}

}  // namespace mirvane
