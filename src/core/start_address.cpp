#include "core/start_address.h"

#include <algorithm>

#include "core/patterns.h"

namespace mirvane {

std::string standardStart(std::string_view site) { return std::string(site) + "/app/?desktop=mac"; }

std::string startAddress(std::string_view site, const Args& args) {
  std::string start = standardStart(site);
  for (const std::string& arg : args) {
    const std::optional<DeepLink> link = deepLinkRe(arg);
    if (!link || (link->kind != "invite" && link->kind != "i")) continue;
    start = std::string(site) + "/i/" + std::string(link->code);
  }
  return start;
}

bool hasArg(const Args& args, std::string_view exact) {
  return std::find(args.begin(), args.end(), exact) != args.end();
}

}  // namespace mirvane
