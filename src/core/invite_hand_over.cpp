#include "core/invite_hand_over.h"

#include "core/files.h"
#include "core/paths.h"
#include "core/start_address.h"

namespace mirvane {

std::optional<std::string> installedCopy(const Places& places) {
  for (const std::string& folder : {places.applications, places.homeApplications}) {
    if (folder.empty()) continue;
    std::string bundle = joinPath({folder, places.bundleName});
    if (exists(bundle)) return bundle;
  }
  return std::nullopt;
}

std::optional<Argv> inviteHandOver(const Places& places, const AppEvent& event) {
  const std::optional<std::string> link = inviteLink(event);
  const std::optional<std::string> copy = link ? installedCopy(places) : std::nullopt;
  if (!copy) return std::nullopt;
  // A new process of that very copy, the link on its command line, which it opens as
  // a launch from the link would. Handed as a link instead, it could go back to a
  // process of the same identifier: this one.
  return Argv{"open", "-n", *copy, "--args", *link};
}

}  // namespace mirvane
