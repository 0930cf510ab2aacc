#include "system/windows/remove_tree.h"

#include <windows.h>

#include "core/windows/scoped_handle.h"
#include "system/windows/system_error.h"
#include "system/windows/windows_paths.h"

namespace mirvane {
namespace {

bool absent(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Whether every entry of the folder, not a reparse point itself, is removed.
bool removeEntries(const std::wstring& folder);

bool removeAt(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return absent(GetLastError());
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return DeleteFileW(path.c_str()) || absent(GetLastError());
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !removeEntries(path)) return false;
  // A directory link goes as a folder of its own, with what it leads to untouched.
  return RemoveDirectoryW(path.c_str()) || absent(GetLastError());
}

bool removeEntries(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  const FindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
  if (!find) return absent(GetLastError()) || GetLastError() == ERROR_NO_MORE_FILES;
  bool removed = true;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") removed = removeAt(folder + L"\\" + name) && removed;
  } while (FindNextFileW(find.get(), &entry));
  return removed;
}

}  // namespace

std::optional<std::string> removeTreeHere(const std::string& path) {
  if (removeAt(windowsPath(path))) return std::nullopt;
  return failedAt(path);
}

}  // namespace mirvane
