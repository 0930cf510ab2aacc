/*
 * Writes the message straight to standard error, unbuffered, and ignores the outcome.
 */
#include "system/missing_site.h"

#include <unistd.h>

namespace mirvane {

void tellMissingSite() { (void)!::write(STDERR_FILENO, kMissingSite.data(), kMissingSite.size()); }

}  // namespace mirvane
