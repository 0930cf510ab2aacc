#pragma once
// The one way this program starts another on Windows: CreateProcessW with no console
// window, the child inheriting the handles it is given and no other, whatever else is
// inheritable.
#include <optional>
#include <span>
#include <string>

#include "core/windows/scoped_handle.h"

namespace mirvane {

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
