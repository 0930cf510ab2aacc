#include "core/start_address.h"

#include <algorithm>

#include "core/patterns.h"
#include "core/version.h"

namespace mirvane {
namespace {

// The code of an invite deep link (mirvane://invite/<code> or mirvane://i/<code>).
std::optional<std::string_view> inviteCode(std::string_view arg) {
  const std::optional<DeepLink> link = deepLinkRe(arg);
  if (!link || (link->kind != "invite" && link->kind != "i")) return std::nullopt;
  return link->code;
}

}  // namespace

std::string standardStart(std::string_view site) { return std::string(site) + "/app/?desktop=" + std::string(platformWord); }

std::string startAddress(std::string_view site, const Argv& args) {
  std::string start = standardStart(site);
  for (const std::string& arg : args)
    if (const auto code = inviteCode(arg)) start = std::string(site) + "/i/" + std::string(*code);
  return start;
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

std::optional<std::string> eventWindow(std::string_view site, const AppEvent& event) {
  if (event.kind == AppEvent::Kind::reopenApplication) return standardStart(site);
  if (event.kind != AppEvent::Kind::getURL) return std::nullopt;
  std::string start = startAddress(site, {event.url});
  if (start == standardStart(site)) return std::nullopt;
  return start;
}

bool hasArg(const Argv& args, std::string_view exact) {
  return std::find(args.begin(), args.end(), exact) != args.end();
}

}  // namespace mirvane
