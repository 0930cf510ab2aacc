#include "system/setup_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "http/unique_fd.h"

namespace mirvane {
namespace {

class LockedFile final : public SetupLock {
 public:
  explicit LockedFile(UniqueFd fd) : fd_(std::move(fd)) {}

 private:
  UniqueFd fd_;
};

}  // namespace

std::unique_ptr<SetupLock> takeSetupLock(const Places& places) {
  // Never through a link that someone laid in a shared /tmp; no child inherits it.
  UniqueFd fd(::open(setupLockFile(places).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return std::make_unique<SetupLock>();
  int rc;
  while ((rc = ::flock(fd.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc == 0) return std::make_unique<LockedFile>(std::move(fd));
  if (errno == EWOULDBLOCK) return nullptr;
  return std::make_unique<SetupLock>();
}

}  // namespace mirvane
