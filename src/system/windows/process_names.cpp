#include "system/process_names.h"

#include "system/windows/command_lines.h"
#include "text/utf16.h"

namespace mirvane {

// One snapshot of the system's process list per pass, taken in-process.
ProcessNames processNames(ProcessRunner&) {
  return [] {
    std::string listing;
    forEachProcessName([&](const std::wstring& name) {
      listing += narrow(name);
      listing += '\n';
      return true;
    });
    return std::optional<std::string>(std::move(listing));
  };
}

}  // namespace mirvane
