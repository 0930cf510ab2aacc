/*
 * Words a failure from the calling thread's last error, so it belongs directly after the failed
 * call.
 */
#include "core/windows/system_error.h"

#include <windows.h>

#include "http/windows/system_message.h"

namespace mirvane {

std::string failedAt(const std::string& path) { return path + ": " + systemMessage(GetLastError()); }

}  // namespace mirvane
