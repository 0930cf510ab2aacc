// Reads a message box as a user would and dismisses it: waits up to a minute for a
// top-level window with the title given as its one argument, prints the texts of its
// static controls (the message) to standard output as UTF-8, one a line, and presses
// its default button. Exits 0 once done, 1 when no such window came.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

BOOL CALLBACK printStatic(HWND child, LPARAM) {
  wchar_t kind[16];
  if (!GetClassNameW(child, kind, 16) || lstrcmpiW(kind, L"Static") != 0) return TRUE;
  const int length = GetWindowTextLengthW(child);
  if (length == 0) return TRUE;
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(child, text.data(), length + 1)));
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), bytes, nullptr, nullptr);
  std::printf("%s\n", utf8.c_str());
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  _setmode(_fileno(stdout), _O_BINARY);  // one line feed a line, as the test compares
  for (int tries = 0; tries < 600; ++tries, Sleep(100)) {
    HWND box = FindWindowW(nullptr, argv[1]);
    if (!box) continue;
    EnumChildWindows(box, printStatic, 0);
    std::fflush(stdout);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return 0;
  }
  return 1;
}
