#include "core/files.h"

#include <windows.h>

#include <optional>
#include <tuple>

#include "core/paths.h"
#include "core/windows/scoped_handle.h"
#include "core/windows/system_error.h"
#include "text/utf16.h"

namespace mirvane {
namespace {

using File = KernelHandle;

File open(const std::string& path, DWORD access, DWORD disposition) {
  return File(CreateFileW(widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool writeAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1 << 20));
    if (!WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

DWORD attributes(const std::string& path) { return GetFileAttributesW(widen(path).c_str()); }

// The volume and the file's index on it: what makes a file the same under any name.
// A folder opens only with backup semantics, which asks for no privilege when only its
// attributes are read.
std::optional<std::tuple<DWORD, DWORD, DWORD>> fileId(const std::string& path) {
  const File file(CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
  return std::tuple{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

bool absent(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Whether every entry of the folder, not a reparse point itself, is removed.
bool removeEntries(const std::wstring& folder);

// Removes what is at path, read-only too. A reparse point (a junction or a symbolic
// link) goes as itself and is never entered, so nothing it leads to is touched.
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

std::optional<std::string> readFile(const std::string& path) {
  File file = open(path, GENERIC_READ, OPEN_EXISTING);
  if (!file) return std::nullopt;
  std::string out;
  char buf[16384];
  DWORD got = 0;
  while (ReadFile(file.get(), buf, sizeof buf, &got, nullptr)) {
    if (got == 0) return out;
    out.append(buf, got);
  }
  return std::nullopt;
}

// Windows keeps no Unix modes: the file gets the folder's inherited access rights.
bool writeFile(const std::string& path, std::string_view content) {
  const std::string folder = parentPath(path);
  if (!makeDirs(folder)) return false;
  const std::string tmp =
      joinPath({folder, "." + lastElement(path) + "." + std::to_string(GetCurrentProcessId()) + "-" +
                            std::to_string(GetCurrentThreadId())});
  File file = open(tmp, GENERIC_WRITE, CREATE_ALWAYS);
  if (!file) return false;
  bool ok = writeAll(file.get(), content) && FlushFileBuffers(file.get());
  file.reset();
  if (ok && MoveFileExW(widen(tmp).c_str(), widen(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  DeleteFileW(widen(tmp).c_str());
  return false;
}

bool makeDir(const std::string& path) { return CreateDirectoryW(widen(path).c_str(), nullptr) || isDir(path); }

Failure removeTree(const std::string& path) {
  if (removeAt(widen(path))) return std::nullopt;
  return failedAt(path);
}

Failure removeFile(const std::string& path) {
  if (DeleteFileW(widen(path).c_str()) || absent(GetLastError())) return std::nullopt;
  return failedAt(path);
}

bool exists(const std::string& path) { return attributes(path) != INVALID_FILE_ATTRIBUTES; }

bool isDir(const std::string& path) {
  const DWORD found = attributes(path);
  return found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY);
}

bool sameFile(const std::string& a, const std::string& b) {
  const auto first = fileId(a);
  return first && first == fileId(b);
}

}  // namespace mirvane
