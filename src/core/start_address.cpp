#include "core/start_address.h"

#include <re2/re2.h>

#include <algorithm>

namespace mirvane {
namespace {

// Anchored at the start only: whatever follows the code is ignored, and so is any
// part of the code past its 64th character. The limit is applied after the match:
// RE2 would compile {1,64} into 64 copies of the class, the larger part of what a
// hand-off to a running agent costs.
const RE2 deepLinkRe("^mirvane://([a-z]+)/([A-Za-z0-9_-]+)");
constexpr std::size_t kMaxCode = 64;

}  // namespace

std::string standardStart(std::string_view site) { return std::string(site) + "/app/?desktop=mac"; }

std::string startAddress(std::string_view site, const Args& args) {
  std::string start = standardStart(site);
  for (const std::string& arg : args) {
    std::string kind, code;
    if (!RE2::PartialMatch(arg, deepLinkRe, &kind, &code)) continue;
    if (kind == "invite" || kind == "i") start = std::string(site) + "/i/" + code.substr(0, kMaxCode);
  }
  return start;
}

Args withLaunchEvent(Args args, const std::optional<AppEvent>& event) {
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

bool hasArg(const Args& args, std::string_view exact) {
  return std::find(args.begin(), args.end(), exact) != args.end();
}

}  // namespace mirvane
