#pragma once
// The installation and the removal as deployment tools run them (a package manager,
// a device-management service, an administrator's script): asked for on the command
// line, nothing shown, nothing asked and nothing started, the outcome in the exit
// status and a failure on standard error. The choices are those the page would
// offer, so that a quiet run does what the user pressing the button would have done.
// Windows' command line only: a Mac program is installed by being copied.
#include <optional>
#include <string>
#include <string_view>

#include "core/argv.h"
#include "core/platform.h"
#include "system/end_process.h"

namespace mirvane {

enum class QuietSetup { install, removal, unclear };

// The quiet setup the arguments ask for: "--quiet" with "--install" or with
// "--uninstall"; unclear with both or neither; none without "--quiet".
std::optional<QuietSetup> quietSetup(const Argv& args);

// The line standard error gets when a step failed, made of the progress record's
// error "<e_ key>|<reason>": the setup, the error key and the reason, on one line.
std::string failureLine(QuietSetup setup, std::string_view error);

// Runs the setup, writing on standard error why it did not go through; the status
// the process is to end with. The installation takes the choices the install view
// would offer and needs the site, which it keeps; the removal keeps the data folder,
// as the removal view's switch does until it is turned off, and needs no site.
// Neither runs while another setup, a wizard or a quiet one, runs: that is a failure.
ExitStatus runQuietly(const Platform& platform, QuietSetup setup);

}  // namespace mirvane
