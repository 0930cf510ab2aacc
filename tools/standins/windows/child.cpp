// A program for the Windows tests, started by them in one of five ways:
//   child.exe exit <status> [words...]  writes each word on a line of its own (UTF-8)
//                                       to standard output, then exits with status;
//   child.exe input                     writes how many bytes standard input held;
//   child.exe folder                    writes its working folder;
//   child.exe window <file> [hidden]    opens a top-level window, shown as an app's
//                                       unless hidden, writes its process id to file,
//                                       and exits with 7 once the window is asked to
//                                       close (60 s at most);
//   child.exe shortcut <link> <target>  writes a shell shortcut to target, as another
//                                       program's installer would.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr int kClosedStatus = 7;

void writeOut(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

int echo(int argc, wchar_t** argv) {
  for (int i = 3; i < argc; ++i) writeOut(utf8(argv[i]) + "\n");
  return static_cast<int>(std::wcstol(argv[2], nullptr, 10));
}

int countInput() {
  char buffer[4096];
  DWORD got = 0;
  unsigned long total = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) total += got;
  writeOut(std::to_string(total) + "\n");
  return 0;
}

int writeFolder() {
  wchar_t folder[MAX_PATH];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH) return 1;
  writeOut(utf8(folder) + "\n");
  return 0;
}

LRESULT CALLBACK onMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(kClosedStatus);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

int openWindow(const wchar_t* pidFile, bool hidden) {
  WNDCLASSW type{};
  type.lpfnWndProc = onMessage;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = L"MirvaneTestChild";
  if (!RegisterClassW(&type)) return 2;
  const HWND window = CreateWindowW(type.lpszClassName, L"child", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                    nullptr, type.hInstance, nullptr);
  if (!window) return 3;
  if (!hidden) ShowWindow(window, SW_SHOWNOACTIVATE);
  // The id is written once the window exists: its file tells the test it may ask.
  const std::string id = std::to_string(GetCurrentProcessId());
  HANDLE file = CreateFileW(pidFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, id.data(), static_cast<DWORD>(id.size()), &written, nullptr);
  CloseHandle(file);
  SetTimer(nullptr, 0, 60'000, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER) return 1;
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

int writeShortcut(const wchar_t* link, const wchar_t* target) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* shortcut = nullptr;
  IPersistFile* file = nullptr;
  const bool written = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                                  IID_PPV_ARGS(&shortcut))) &&
                       SUCCEEDED(shortcut->SetPath(target)) &&
                       SUCCEEDED(shortcut->QueryInterface(IID_PPV_ARGS(&file))) && SUCCEEDED(file->Save(link, TRUE));
  if (file) file->Release();
  if (shortcut) shortcut->Release();
  return written ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"exit" && argc > 2) return echo(argc, argv);
  if (mode == L"input") return countInput();
  if (mode == L"folder") return writeFolder();
  if (mode == L"window" && argc > 2) return openWindow(argv[2], argc > 3 && std::wstring(argv[3]) == L"hidden");
  if (mode == L"shortcut" && argc > 3) return writeShortcut(argv[2], argv[3]);
  return 64;
}
