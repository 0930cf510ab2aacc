// A Chromium-family browser's stand-in for the Windows tests: copy it to where a
// browser is looked for (for example into a folder that an App Paths key names). It
// appends one JSON object line to the file MIRVANE_STANDIN_LOG names: its argument
// vector, as the POSIX stand-ins log it, and the working folder it was started in. It
// makes its --user-data-dir folder with a file in it, as Chromium does, then stays
// alive with its command line intact and one shown window, as a browser's app window
// would, for MIRVANE_STANDIN_LIFETIME seconds (600 when unset), until ended, or until
// its window is asked to close (a polite end). Each request to close a window is
// logged too, as the array ["closed", what, its arguments...] where what is "window",
// "hidden" or "ignored". Two switches make it the browsers a removal must still end:
// MIRVANE_STANDIN_HIDDEN_WINDOW=1 adds a hidden top-level window, as Chromium keeps for
// its own messages; MIRVANE_STANDIN_CLOSE=ignore leaves the window open when asked to
// close it, as a browser that hangs or asks first would. Each time its window becomes
// the active one it appends its profile folder as a line to that log's name followed
// by ".activated", so that a test sees which window came forward. While it runs, the
// file "<log>.alive-<its id>" holds its profile folder.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::wstring profile;  // the --user-data-dir folder

bool switchedOn(const wchar_t* name, const wchar_t* value) {
  const wchar_t* set = _wgetenv(name);
  return set && std::wcscmp(set, value) == 0;
}

void appendLine(const std::wstring& file, const std::string& line) {
  HANDLE handle = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(handle);
}

void appendToLog(const std::string& line) {
  const wchar_t* log = _wgetenv(L"MIRVANE_STANDIN_LOG");
  if (log) appendLine(log, line);
}

void recordActivation() {
  const wchar_t* log = _wgetenv(L"MIRVANE_STANDIN_LOG");
  if (log) appendLine(std::wstring(log) + L".activated", utf8(profile.c_str()) + "\n");
}

// Its profile folder, with its parents, and a file in it, as Chromium leaves one:
// whoever removes the folder must remove a folder that is not empty.
void makeProfile(int argc, wchar_t** argv) {
  const std::wstring option = L"--user-data-dir=";
  for (int i = 1; i < argc; ++i)
    if (std::wstring(argv[i]).starts_with(option)) profile = argv[i] + option.size();
  if (profile.empty()) return;
  // The shell's call takes only backslashes; the log keeps the folder as it was given.
  std::wstring folder = profile + L"\\Default";
  std::replace(folder.begin(), folder.end(), L'/', L'\\');
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  appendLine(folder + L"\\Preferences", "{}");
}

// A file beside the log that lives exactly as long as this process, however it ends
// (a forced end too: the system deletes it as the process's last handle to it goes),
// holding the profile folder, so that a test counts the browsers running on a profile
// whether or not they logged their end.
void markAlive() {
  const wchar_t* log = _wgetenv(L"MIRVANE_STANDIN_LOG");
  if (!log) return;
  const std::wstring file = std::wstring(log) + L".alive-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  const std::string text = utf8(profile.c_str());
  DWORD written = 0;
  WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  // Never closed: the handle goes with the process.
}

// This process's arguments, for its lines in the log.
std::string arguments;

void logClose(const char* what) { appendToLog("[\"closed\"," + jsonString(what) + arguments + "]\n"); }

LRESULT CALLBACK onMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ACTIVATE && LOWORD(wparam) != WA_INACTIVE) recordActivation();
  if (message == WM_CLOSE && switchedOn(L"MIRVANE_STANDIN_CLOSE", L"ignore")) {
    logClose("ignored");
    return 0;
  }
  if (message == WM_CLOSE) logClose("window");
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// A close sent to the hidden window is logged, and closes only that window.
LRESULT CALLBACK onHiddenMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) logClose("hidden");
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND createWindow(const wchar_t* typeName, WNDPROC onMessages) {
  WNDCLASSW type{};
  type.lpfnWndProc = onMessages;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = typeName;
  if (!RegisterClassW(&type)) return nullptr;
  return CreateWindowW(typeName, L"browser", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, type.hInstance,
                       nullptr);
}

bool openWindows() {
  if (switchedOn(L"MIRVANE_STANDIN_HIDDEN_WINDOW", L"1") && !createWindow(L"MirvaneStandinHidden", onHiddenMessage))
    return false;
  const HWND window = createWindow(L"MirvaneStandinBrowser", onMessage);
  if (!window) return false;
  ShowWindow(window, SW_SHOWNORMAL);
  return true;
}

std::wstring workingFolder() {
  wchar_t folder[MAX_PATH];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
  return length < MAX_PATH ? std::wstring(folder, length) : L"";
}

void record(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) arguments += "," + jsonString(utf8(argv[i]));
  appendToLog("{\"argv\":[" + jsonString("browser") + arguments + "],\"cwd\":" +
              jsonString(utf8(workingFolder().c_str())) + "}\n");
}

// Until the window closes or the lifetime is over.
void live(bool withWindow, DWORD seconds) {
  if (!withWindow) {
    Sleep(seconds * 1000);
    return;
  }
  SetTimer(nullptr, 0, seconds * 1000, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER) return;
    DispatchMessageW(&message);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // The profile and the window first: once the call is recorded, both are there and
  // a polite end reaches it.
  makeProfile(argc, argv);
  markAlive();
  const bool withWindow = openWindows();
  record(argc, argv);
  const wchar_t* lifetime = _wgetenv(L"MIRVANE_STANDIN_LIFETIME");
  live(withWindow, static_cast<DWORD>(lifetime ? std::wcstoul(lifetime, nullptr, 10) : 600));
  return 0;
}
