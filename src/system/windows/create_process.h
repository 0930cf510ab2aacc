#pragma once
// The one way this program starts another on Windows: CreateProcessW with no console
// window, in the neutral working folder, the child inheriting the handles it is given
// and no other, whatever else is inheritable.
#include <optional>
#include <span>
#include <string>

#include "core/windows/scoped_handle.h"

namespace mirvane {

// The system folder: the working folder of every process of Mirvane's. Windows keeps
// a process's working folder open, so one in the Downloads or the install folder
// would keep the user from deleting that folder, and a removal from deleting its own;
// the system folder is never removed.
std::wstring neutralFolder();

// The child's standard input, output and error.
struct StandardHandles {
  HANDLE input;
  HANDLE output;
  HANDLE error;
};

// Starts program with the command line, passing on the handles of inherited alone;
// with standard handles given, the child's are those (each one of inherited). The
// process's handle, empty when it could not be started.
KernelHandle createProcess(const std::wstring& program, std::wstring commandLine, std::span<const HANDLE> inherited,
                           const std::optional<StandardHandles>& standard = std::nullopt);

}  // namespace mirvane
