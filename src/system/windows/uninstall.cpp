#include "system/uninstall.h"

namespace mirvane {

// As with the installation, the Windows removal comes with the Windows installation.
bool macUninstall(const Platform&, const Options&, Job& progress) {
  progress.reset();
  progress.fail("u_files|not available on Windows yet");
  return false;
}

}  // namespace mirvane
