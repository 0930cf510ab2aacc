#pragma once
// A downloaded copy run in process, as a setup run sees it: its executable in the
// Downloads folder of a temporary root, outside both Applications folders; a recording
// runner that starts nothing; no agent, so that an installation's quit request finds
// a server that knows no route; events the test posts; and an end of the process that
// is only counted. Which copies are installed is up to each test.
#include <chrono>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core/app_event_mailbox.h"
#include "core/files.h"
#include "core/paths.h"
#include "core/platform.h"
#include "support/eventually.h"
#include "support/loopback.h"
#include "support/recording_runner.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "system/system_clock.h"

namespace mirvane::test {

// The wizard page an app window shows.
struct WizardPage {
  unsigned short port = 0;
  std::string token;
  std::string mode;  // "install" or "uninstall"
};

// The wizard page that an `open` shows, in an app window or, without a browser of its
// own, in the default one; none for any other call.
inline std::optional<WizardPage> wizardPageOf(const Argv& call) {
  static const std::regex kPage(R"((?:--app=)?http://127\.0\.0\.1:(\d+)/\?t=([0-9a-f]{32})&mode=(install|uninstall))");
  std::smatch page;
  for (const std::string& arg : call)
    if (std::regex_match(arg, page, kPage))
      return WizardPage{static_cast<unsigned short>(std::stoi(page[1])), page[2], page[3]};
  return std::nullopt;
}

struct DownloadedCopy {
  DownloadedCopy() { lay(); }
  // On the test's clock rather than the system's.
  explicit DownloadedCopy(Clock& testClock) : clock(testClock) { lay(); }

  // The calls of `open`, in order.
  std::vector<Argv> opened() const {
    std::vector<Argv> found;
    for (const Argv& argv : runner.calls())
      if (argv[0] == "open") found.push_back(argv);
    return found;
  }

  // The wizard page of the first window that shows one, once one does; none after
  // five seconds.
  std::optional<WizardPage> wizardPage() const {
    std::optional<WizardPage> page;
    eventually([&] {
      for (const Argv& call : opened())
        if ((page = wizardPageOf(call))) return true;
      return false;
    });
    return page;
  }

  TempDir root;
  const std::string apps = root / "Applications";
  const std::string systemCopy = root / "Applications/Mirvane.app";
  const std::string homeCopy = root / "home/Applications/Mirvane.app";
  const std::string exe = root / "Downloads/Mirvane.app/Contents/MacOS/Mirvane";
  RunningServer noAgent{http::Router{}, {std::chrono::seconds(2), std::chrono::seconds(2)}};
  RecordingRunner runner;
  SystemClock systemClock;
  Clock& clock = systemClock;
  AppEventMailbox events;
  std::shared_ptr<Exits> exits = std::make_shared<Exits>();
  Platform platform{runner,         clock, events, placesIn(root.path(), exe), quickTimings(),
                    noAgent.port(), [exits = exits] { exits->record(); }};

 private:
  void lay() {
    makeDirs(root / "tmp");  // TMPDIR, there on every Mac
    makeDirs(parentPath(exe));
    writeFile(exe, "build");
    // No browser runs.
    runner.captureResult = [](const Argv& argv) {
      return argv[0] == "ps" ? std::optional<std::string>("  1 /sbin/launchd\n") : std::nullopt;
    };
  }
};

}  // namespace mirvane::test
