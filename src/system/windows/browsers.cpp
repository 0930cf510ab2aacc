// Where Windows keeps the Chromium family, its default handler, and the window watch
// over the command lines of the user's processes.
#include "system/browser.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "core/files.h"
#include "core/paths.h"
#include "system/windows/command_lines.h"
#include "system/windows/known_browsers.h"
#include "system/windows/windows_paths.h"
#include "text/utf16.h"

namespace mirvane {
namespace {

bool isFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The default value of the program's App Paths key, where installers register it;
// a value that names no file is ignored.
std::wstring registeredPath(HKEY root, const wchar_t* exe) {
  const std::wstring key = std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + exe;
  wchar_t value[MAX_PATH * 2];
  DWORD size = sizeof value;
  if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) return L"";
  std::wstring path(value);
  // Some installers store the path in quotes.
  if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') path = path.substr(1, path.size() - 2);
  return isFile(path) ? path : L"";
}

std::wstring installedPath(const KnownBrowser& browser) {
  for (const GUID* folder : {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86, &FOLDERID_LocalAppData}) {
    const std::string root = knownFolder(*folder);
    if (root.empty()) continue;
    std::wstring path = windowsPath(root) + L"\\" + browser.installPath;
    if (isFile(path)) return path;
  }
  return L"";
}

}  // namespace

std::optional<Browser> findBrowser(const Places&) {
  for (const KnownBrowser& browser : kKnownBrowsers) {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      std::wstring path = registeredPath(root, browser.exe);
      if (!path.empty()) return Browser{{programPath(path)}};
    }
    std::wstring path = installedPath(browser);
    if (!path.empty()) return Browser{{programPath(path)}};
  }
  return std::nullopt;
}

void openDefault(const Platform&, const std::string& address) {
  // The handler may be a shell extension, which COM must be ready on this thread for.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::wstring target = widen(address);
  SHELLEXECUTEINFOW open{};
  open.cbSize = sizeof open;
  open.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  open.lpVerb = L"open";
  open.lpFile = target.c_str();
  open.nShow = SW_SHOWNORMAL;
  ShellExecuteExW(&open);
  if (SUCCEEDED(com)) CoUninitialize();
}

bool windowOpen(const Platform&, const std::string& profile) {
  bool found = false;
  forEachCommandLine([&](unsigned long, const std::wstring& line) {
    found = programPath(line).find(profile) != std::string::npos;
    return !found;
  });
  return found;
}

}  // namespace mirvane
