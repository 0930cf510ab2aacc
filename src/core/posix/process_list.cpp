/*
 * Lists processes through `ps`; a failed capture gives none, not an empty list.
 */
#include "core/process_list.h"

namespace mirvane {

std::optional<ProcessList> listProcesses(ProcessRunner& runner) {
  std::optional<std::string> listing = runner.capture({"ps", "-axo", "pid=,command="});
  if (!listing) return std::nullopt;
  return parseProcessList(*listing);
}

}  // namespace mirvane
