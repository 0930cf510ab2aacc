#pragma once
#include "core/process_runner.h"

namespace mirvane {

// The real process runner, on posix_spawnp.
class PosixRunner final : public ProcessRunner {
 public:
  std::shared_ptr<StartedProcess> start(const Argv& argv) override;
  std::optional<int> run(const Argv& argv) override;
  std::optional<std::string> capture(const Argv& argv) override;
};

}  // namespace mirvane
