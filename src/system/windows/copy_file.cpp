/*
 * Puts a program file over one that may still be running. placeCopy writes the new bytes beside
 * the destination and renames them over it, retrying while the old file is locked and finally
 * renaming that one away. clearAside later finds such leftovers by the name moveAside gives them,
 * so the two must agree on its form.
 */
#include "system/windows/copy_file.h"

#include <windows.h>

#include <filesystem>

#include "core/paths.h"
#include "core/windows/system_error.h"
#include "system/windows/windows_paths.h"
#include "text/utf16.h"

namespace mirvane {
namespace {

constexpr std::string_view kAsideSuffix = ".old";

bool replace(const std::wstring& from, const std::wstring& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// A running executable cannot be replaced or deleted, but it can be renamed.
bool moveAside(const std::string& destination) {
  // The tick count tells leftovers apart, as in "Mirvane.exe-123456.old"; a name already taken
  // makes the move fail, as it may not replace.
  const std::string aside = destination + "-" + std::to_string(GetTickCount64()) + std::string(kAsideSuffix);
  return MoveFileExW(windowsPath(destination).c_str(), windowsPath(aside).c_str(), MOVEFILE_WRITE_THROUGH);
}

bool isFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(windowsPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

Failure placeCopy(const Platform& platform, const std::string& source, const std::string& destination) {
  if (isFolder(destination)) return destination + ": not a Mirvane copy, left in place";
  const std::string fresh = destination + ".new";
  if (!CopyFileW(windowsPath(source).c_str(), windowsPath(fresh).c_str(), FALSE)) return failedAt(fresh);
  const Timings& timings = platform.timings;
  // waited adds up the sleeps, not the time the attempts take: polling every 100 ms with a bound
  // of 1000 ms gives at most 11 attempts. Errors other than denied access or sharing end the wait
  // at once.
  for (auto waited = std::chrono::milliseconds(0);; waited += timings.quitPoll) {
    if (replace(windowsPath(fresh), windowsPath(destination))) return std::nullopt;
    const DWORD error = GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || waited >= timings.quitBound) break;
    platform.clock.sleep(timings.quitPoll);
  }
  if (moveAside(destination) && replace(windowsPath(fresh), windowsPath(destination))) return std::nullopt;
  // Taken before the delete, which can change the thread's last error.
  std::string why = failedAt(destination);
  DeleteFileW(windowsPath(fresh).c_str());
  return why;
}

void clearAside(const std::string& destination) {
  const std::string prefix = lastElement(destination) + "-";
  std::error_code error;
  for (std::filesystem::directory_iterator it(std::filesystem::path(widen(parentPath(destination))), error), end;
       !error && it != end; it.increment(error)) {
    const std::string name = narrow(it->path().filename().wstring());
    // Both ends must match, which spares the installed file and a ".new" one.
    if (name.starts_with(prefix) && name.ends_with(kAsideSuffix) && it->is_regular_file())
      DeleteFileW(it->path().c_str());
  }
}

bool clearDownloadMark(const std::string& file) {
  if (DeleteFileW((windowsPath(file) + L":Zone.Identifier").c_str())) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace mirvane
