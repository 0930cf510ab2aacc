/*
 * Converts paths between the program's UTF-8 form and Windows' UTF-16 one, and hands out the
 * system's folders already in the program's form.
 */
#include "system/windows/windows_paths.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>

#include "core/windows/scoped_handle.h"
#include "text/utf16.h"

namespace mirvane {

std::string programPath(const std::wstring& windowsPath) {
  std::string path = narrow(windowsPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::wstring windowsPath(const std::string& programPath) {
  std::wstring path = widen(programPath);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

bool samePath(const std::string& a, const std::string& b) {
  const std::wstring first = windowsPath(a);
  const std::wstring second = windowsPath(b);
  // TRUE ignores case, so C:/Apps equals c:\apps; only text is compared, so a short name or a
  // junction to the same folder differs.
  return CompareStringOrdinal(first.c_str(), static_cast<int>(first.size()), second.c_str(),
                              static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
}

std::string knownFolder(const _GUID& id) {
  CoTaskMemory<wchar_t> path;
  if (FAILED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, path.receive()))) return "";
  return programPath(path.get());
}

std::string temporaryFolder() {
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, path);
  // The length leaves out the terminator and is 0 on failure, which gives "" without reading the
  // unfilled buffer.
  return programPath(std::wstring(path, length));
}

}  // namespace mirvane
