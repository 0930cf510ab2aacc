/*
 * Picks the page a window opens, from a launch's arguments or an application event. Both sources
 * go through inviteCode and so accept the same links; a link it refuses leads to the app page at
 * launch, but to no window as a later event.
 */
#include "core/start_address.h"

#include "core/patterns.h"
#include "text/ascii.h"

namespace mirvane {
namespace {

// The code of an invite deep link (mirvane://invite/<code> or mirvane://i/<code>).
std::optional<std::string_view> inviteCode(std::string_view arg) {
  const std::optional<DeepLink> link = deepLinkRe(arg);
  if (!link || (link->kind != "invite" && link->kind != "i")) return std::nullopt;
  return link->code;
}

}  // namespace

std::string startAddress(const Site& site, const Argv& args) {
  // Searching from the back lets a link appended by withLaunchEvent win over one on the command
  // line.
  for (auto arg = args.rbegin(); arg != args.rend(); ++arg)
    if (const auto code = inviteCode(*arg)) return site.invitePage(*code);
  return site.appPage();
}

Argv leadingLinkAlone(Argv args) {
  constexpr std::string_view kScheme = "mirvane:";
  // substr shortens safely, so an argument shorter than the scheme just compares unequal.
  if (!args.empty() && asciiCaseEqual(std::string_view(args.front()).substr(0, kScheme.size()), kScheme))
    args.resize(1);
  return args;
}

Argv withLaunchEvent(Argv args, const std::optional<AppEvent>& event) {
  if (event && event->kind == AppEvent::Kind::getURL) args.push_back(event->url);
  return args;
}

std::optional<std::string> inviteLink(const AppEvent& event) {
  if (event.kind != AppEvent::Kind::getURL) return std::nullopt;
  const auto code = inviteCode(event.url);
  if (!code) return std::nullopt;
  return "mirvane://invite/" + std::string(*code);
}

std::optional<std::string> eventWindow(const Site& site, const AppEvent& event) {
  if (event.kind == AppEvent::Kind::reopenApplication) return site.appPage();
  if (event.kind != AppEvent::Kind::getURL) return std::nullopt;
  const auto code = inviteCode(event.url);
  if (!code) return std::nullopt;
  return site.invitePage(*code);
}

}  // namespace mirvane
