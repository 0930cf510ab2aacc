/*
 * Asks Windows for the running executable's path, growing the buffer until the whole path fits; ""
 * when the call fails.
 */
#include "system/exe_path.h"

#include <windows.h>

#include "system/windows/windows_paths.h"

namespace mirvane {

std::string executablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return "";
    // A truncated path reports the full buffer size, so 260 of 260 means another try with 520.
    if (length < path.size()) {
      path.resize(length);
      return programPath(path);
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace mirvane
