#include "core/start_address.h"

#include <algorithm>

#include "core/patterns.h"

namespace mirvane {

std::string standardStart(std::string_view site) { return std::string(site) + "/app/?desktop=mac"; }

std::string startAddress(std::string_view site, const Argv& args) {
  std::string start = standardStart(site);
  for (const std::string& arg : args) {
    const std::optional<DeepLink> link = deepLinkRe(arg);
    if (!link || (link->kind != "invite" && link->kind != "i")) continue;
    start = std::string(site) + "/i/" + std::string(link->code);
  }
  return start;
}

Argv withLaunchEvent(Argv args, const std::optional<AppEvent>& event) {
  if (event && event->kind == AppEvent::Kind::getURL) args.push_back(event->url);
  return args;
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
