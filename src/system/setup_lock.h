#pragma once
// One setup at a time for the user: a wizard or a quiet setup holds this lock for as
// long as its process runs. Two at once would share the wizard's profile, close each
// other's windows and copy over each other's files. The lock is a file beside the
// wizard's profile, in the user's own temporary folder, which is what two setups of
// the user would share; the system lets go of it with the process, however that ends,
// so a crash never leaves it taken. POSIX holds it with flock, which belongs to the
// open file (a second open takes it apart even in the same process, unlike fcntl's
// locks, which one process holds once); Windows with a file opened without sharing
// and deleted on close, rather than a named mutex, whose Local\ namespace is the
// session's rather than the user's.
#include <memory>
#include <string>

#include "core/paths.h"
#include "core/places.h"

namespace mirvane {

class SetupLock {
 public:
  virtual ~SetupLock() = default;
};

// The lock's file.
inline std::string setupLockFile(const Places& places) {
  return joinPath({parentPath(places.wizardProfileDir), "mirvane-setup.lock"});
}

// Takes the lock until the process ends or the result goes: null while another setup
// holds it. A lock the system cannot give for any other reason (a temporary folder
// that cannot be written) is held by nobody else: the setup goes on without it rather
// than never.
std::unique_ptr<SetupLock> takeSetupLock(const Places& places);

}  // namespace mirvane
