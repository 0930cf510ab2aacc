#pragma once
#include "core/process_runner.h"

namespace mirvane {

// The real process runner on CreateProcessW: no console window, no shell, and no
// handle inherited but the null device and a capture's pipe. A started process is
// held by its handle, so a kill never reaches a reused id; Windows needs no reaping.
class WindowsRunner final : public ProcessRunner {
 public:
  std::shared_ptr<StartedProcess> start(const Argv& argv) override;
  std::optional<int> run(const Argv& argv) override;
  std::optional<std::string> capture(const Argv& argv) override;
  void reapEnded() override {}
  void terminate(ProcessId id) override;
  void bringForward(ProcessId id) override;
  bool kill(ProcessId id) override;
  std::optional<ProcessList> listProcesses() override;
};

}  // namespace mirvane
