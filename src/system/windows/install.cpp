#include "system/install.h"

namespace mirvane {

// Windows installs into its own places (a per-user program folder, the Run key,
// shortcuts and the uninstall entry), which this version does not write yet: the
// wizard reports that as a failed copy step, and the downloaded program keeps
// working as it is.
std::optional<std::string> macInstall(const Platform&, const std::string&, const Options&, Job& progress) {
  progress.reset();
  progress.fail("e_copy|not available on Windows yet");
  return std::nullopt;
}

void setAutostart(const std::string&, const std::string&, bool) {}

}  // namespace mirvane
