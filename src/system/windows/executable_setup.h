#pragma once
// Windows' side of the installation and the removal: Mirvane.exe in the per-user
// program folder, its Start-menu and Desktop shortcuts, and its entries in the
// current user's registry (the Run value, the mirvane:// protocol, the entry in
// Settings -> Apps).
#include <string>

#include "core/platform.h"
#include "core/setup_steps.h"
#include "system/windows/installation.h"

namespace mirvane {

class ExecutableSetup final : public SetupSeam {
 public:
  // site: the address an installation gives a copy that carries none sealed in; a
  // removal needs none.
  explicit ExecutableSetup(const Platform& platform, std::string site = "");

  Failure findSource() override;
  Failure prepare() override;
  Failure closeAgent() override;
  Failure placeCopy() override;
  Failure clearDownloadMark() override;
  Failure placeShortcuts(const Options& opts) override;
  Failure writeRegistrations(const std::string& site, const Options& opts) override;

  Failure findInstallation() override;
  Failure closeRunning() override;
  Failure removeShortcuts() override;
  Failure removeRegistrations() override;
  Failure removeFiles(bool keep) override;

  // The installed executable's path; "" without a per-user program folder.
  const std::string& copy() const { return at_.copy; }
  // What the removal could not take away and leaves for the user to delete: the
  // moved copy, when no helper runs to delete it; "" when nothing.
  const std::string& left() const { return left_; }
  // Whether closeAgent found an agent running.
  bool agentRan() const { return agentRan_; }

 private:
  const Platform& platform_;
  const Installation at_;
  const std::string site_;
  std::string left_;
  bool agentRan_ = false;
};

}  // namespace mirvane
