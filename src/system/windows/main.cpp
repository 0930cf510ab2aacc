#include <winsock2.h>

#include <exception>
#include <optional>

#include "core/app_events.h"
#include "core/start_address.h"
#include "system/end_process.h"
#include "system/launch.h"
#include "system/quiet_setup.h"
#include "system/real_platform.h"
#include "system/system_clock.h"
#include "system/windows/create_process.h"
#include "system/windows/self_removal.h"
#include "system/windows/windows_runner.h"
#include "text/utf16.h"

// The process ends as soon as the launch flow returns, whatever other threads still
// run: no clean-up, status 0, nothing shown; only a quiet setup, run by a deployment
// tool, tells its outcome in the status. What the frames here hold is
// never destroyed, so the tasks that outlive the launch flow may use it. Windows
// sends the program no application events: a clicked link and a second launch arrive
// on the command line, which the C runtime hands over as UTF-16.
int wmain(int argc, wchar_t** argv) {
  // A failure no thread could handle ends the process like every other end, instead
  // of a crash dialog.
  std::set_terminate(mirvane::endProcess);
  // Started from the Downloads folder or by a shortcut, the process would keep that
  // folder, or the install folder, open for as long as it runs.
  SetCurrentDirectoryW(mirvane::neutralFolder().c_str());
  mirvane::Argv args;
  for (int i = 1; i < argc; ++i) args.push_back(mirvane::narrow(argv[i]));
  // A link arrives through the protocol's command, split wherever the launcher split it.
  args = mirvane::leadingLinkAlone(std::move(args));
  // A temporary copy that a removal started to delete the copy it was run from.
  if (mirvane::finishRemoval(args)) mirvane::endProcess();
  // A deployment tool reads the status: a quiet setup that cannot go on has failed.
  const std::optional<mirvane::QuietSetup> quiet = mirvane::quietSetup(args);
  if (quiet) std::set_terminate([] { mirvane::endProcessWith(mirvane::ExitStatus::failed); });
  // Sockets are opened before Asio would start Winsock itself.
  WSADATA winsock;
  if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0)
    mirvane::endProcessWith(quiet ? mirvane::ExitStatus::failed : mirvane::ExitStatus::done);
  mirvane::WindowsRunner runner;
  mirvane::SystemClock clock;
  mirvane::NoAppEvents events;
  mirvane::Platform platform = mirvane::realPlatform(runner, clock, events);
  if (quiet) mirvane::endProcessWith(mirvane::runQuietly(platform, *quiet));
  // The agent's tasks, if any, run on: the process ends before they would be stopped.
  const auto agent = mirvane::launch(platform, args);
  platform.exit();
  return 0;  // not reached: exit() does not return
}
