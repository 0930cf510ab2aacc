/*
 * Gives a descriptor back to the system, ignoring what close returns.
 */
#include "http/unique_fd.h"

#include <unistd.h>

namespace mirvane {

void closeDescriptor(int fd) { ::close(fd); }

}  // namespace mirvane
