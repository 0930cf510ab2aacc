#pragma once
// The address an app window opens: the site's app page, or an invite page from a
// deep link on the command line or in a Mac's get-URL event.
#include <optional>
#include <string>
#include <string_view>

#include "core/app_events.h"
#include "core/argv.h"
#include "core/site.h"

namespace mirvane {

// The site's app page, or the invite page of the last argument that is an invite
// deep link (mirvane://invite/<code> or mirvane://i/<code>).
std::string startAddress(const Site& site, const Argv& args);
// The arguments of a launch through the mirvane: protocol's command, `"<copy>" "%1"`:
// launchers other than browsers (a `start` command, another program's ShellExecute,
// an Office hyperlink) put a link's raw text there, so a link holding a quote arrives
// as several arguments, switches among them. When the first argument is a mirvane:
// link, in any letter case, it is the whole input and every further one is dropped.
Argv leadingLinkAlone(Argv args);
// The arguments the start address is read from: the command line, then the link of
// the launch's own get-URL event, which a Mac sends instead of an argument.
Argv withLaunchEvent(Argv args, const std::optional<AppEvent>& event);
// The invite link of a get-URL event, in its plain form mirvane://invite/<code>;
// none for any other event or link.
std::optional<std::string> inviteLink(const AppEvent& event);
// The address of the window that a later event asks a running agent for: the app page
// for a reopen, the invite page for an invite link, as a second launch would; none
// for any other event or link.
std::optional<std::string> eventWindow(const Site& site, const AppEvent& event);

}  // namespace mirvane
