// Opens its one argument as another program opens a link it was handed: through
// ShellExecuteExW and the "open" verb, as a `start` command, a chat client or an
// Office hyperlink does, so the shell fills the link's raw text into the protocol's
// command. Exits 0 once the shell has started the handler, 1 when it could not.
#include <windows.h>
#include <shellapi.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = argv[1];
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) ? 0 : 1;
}
