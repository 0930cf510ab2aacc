#pragma once
#include "core/process_runner.h"

namespace mirvane {

// The real process runner, on posix_spawnp. Children started without waiting are
// reaped by the runner's own calls and by kill, never by a thread of their own.
class PosixRunner final : public ProcessRunner {
 public:
  PosixRunner();

  std::shared_ptr<StartedProcess> start(const Argv& argv) override;
  std::optional<int> run(const Argv& argv) override;
  std::optional<std::string> capture(const Argv& argv) override;
  void reapEnded() override;
  void terminate(ProcessId id) override;

 private:
  class Unreaped;
  class Child;
  // Shared with the handles of the started children, which may outlive the runner.
  std::shared_ptr<Unreaped> unreaped_;
};

}  // namespace mirvane
