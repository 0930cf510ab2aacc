#include "core/files.h"

#include <io.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <tuple>

#include "core/paths.h"
#include "core/windows/scoped_handle.h"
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
std::optional<std::tuple<DWORD, DWORD, DWORD>> fileId(const std::string& path) {
  File file = open(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
  return std::tuple{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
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

std::optional<std::string> readAll(int fd) {
  std::string out;
  char buf[16384];
  for (;;) {
    const int n = ::_read(fd, buf, sizeof buf);
    if (n == 0) return out;
    if (n < 0) return std::nullopt;
    out.append(buf, static_cast<std::size_t>(n));
  }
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

void removeTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(widen(path)), ec);
}

void removeFile(const std::string& path) { DeleteFileW(widen(path).c_str()); }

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
