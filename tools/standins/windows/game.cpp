// A game's stand-in for the Windows tests: copied under a known game's name (say
// cs2.exe), it runs for as many seconds as its one argument says (600 without one).
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  Sleep(static_cast<DWORD>(argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 600) * 1000);
  return 0;
}
