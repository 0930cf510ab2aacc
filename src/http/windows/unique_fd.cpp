#include "http/unique_fd.h"

#include <winsock2.h>

namespace mirvane {

// On Windows the program's descriptors are sockets alone.
void closeDescriptor(int fd) { closesocket(static_cast<SOCKET>(fd)); }

}  // namespace mirvane
