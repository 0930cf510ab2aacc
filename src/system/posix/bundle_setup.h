#pragma once
// The Mac's side of the installation and the removal: the application bundle copied
// into the first Applications folder that takes it, the LaunchAgent and the
// LaunchServices registration; on removal every Mirvane bundle in those folders.
// Linux builds it too, as the Mac's stand-in for the tests.
#include <memory>
#include <string>

#include "core/platform.h"
#include "core/setup_steps.h"

namespace mirvane {

// What lies at the install paths, sorted by what the removal may do with it.
struct BundleSurvey;

class BundleSetup final : public SetupSeam {
 public:
  explicit BundleSetup(const Platform& platform);
  ~BundleSetup() override;

  Failure findSource() override;
  Failure closeAgent() override;
  Failure placeCopy() override;
  Failure clearDownloadMark() override;
  Failure writeRegistrations(const std::string& site, const Options& opts) override;

  Failure findInstallation() override;
  Failure closeRunning() override;
  Failure removeRegistrations() override;
  Failure removeFiles(bool keep) override;

  // The bundle placeCopy put in place; "" before.
  const std::string& copy() const { return copy_; }
  // Whether closeAgent found an agent running.
  bool agentRan() const { return agentRan_; }

 private:
  const Platform& platform_;
  std::string source_;  // the bundle that holds the running executable
  std::string copy_;
  bool agentRan_ = false;
  std::unique_ptr<BundleSurvey> found_;  // what removeRegistrations found, for removeFiles
};

}  // namespace mirvane
