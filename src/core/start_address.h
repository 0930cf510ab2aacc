#pragma once
// The address an app window opens: the site's app page, or an invite page from a
// deep link on the command line or in a Mac's get-URL event.
#include <optional>
#include <string>
#include <string_view>

#include "core/app_events.h"
#include "core/argv.h"

namespace mirvane {

// site + "/app/?desktop=" + the platform word ("mac"; "win" on Windows)
std::string standardStart(std::string_view site);
// The standard start address, or site + "/i/" + code for the last argument that is an
// invite deep link (mirvane://invite/<code> or mirvane://i/<code>).
std::string startAddress(std::string_view site, const Argv& args);
// The arguments the start address is read from: the command line, then the link of
// the launch's own get-URL event, which a Mac sends instead of an argument.
Argv withLaunchEvent(Argv args, const std::optional<AppEvent>& event);
// The invite link of a get-URL event, in its plain form mirvane://invite/<code>;
// none for any other event or link.
std::optional<std::string> inviteLink(const AppEvent& event);
// The address of the window that a later event asks a running agent for: the standard
// start address for a reopen, the invite address for an invite link, as a second
// launch would; none for any other event or link.
std::optional<std::string> eventWindow(std::string_view site, const AppEvent& event);
// Whether one of the arguments is exactly the switch, in any position.
bool hasArg(const Argv& args, std::string_view exact);

}  // namespace mirvane
