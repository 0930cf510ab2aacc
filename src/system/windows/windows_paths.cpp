#include "system/windows/windows_paths.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>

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
  return CompareStringOrdinal(first.c_str(), static_cast<int>(first.size()), second.c_str(),
                              static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
}

std::string knownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string found;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) found = programPath(path);
  CoTaskMemFree(path);
  return found;
}

}  // namespace mirvane
