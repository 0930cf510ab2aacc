#include "system/setup_lock.h"

#include <windows.h>

#include "core/windows/scoped_handle.h"
#include "text/utf16.h"

namespace mirvane {
namespace {

class LockedFile final : public SetupLock {
 public:
  explicit LockedFile(KernelHandle file) : file_(std::move(file)) {}

 private:
  KernelHandle file_;
};

}  // namespace

std::unique_ptr<SetupLock> takeSetupLock(const Places& places) {
  // No other open while it is held, and gone with the last handle, which the system
  // closes when the process ends. Not inheritable: no child holds it on.
  KernelHandle file(CreateFileW(widen(setupLockFile(places)).c_str(), GENERIC_READ | DELETE, 0,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (file) return std::make_unique<LockedFile>(std::move(file));
  // Access is denied to a file whose holder has just ended and whose delete is
  // pending: no setup holds it any more.
  if (GetLastError() == ERROR_SHARING_VIOLATION) return nullptr;
  return std::make_unique<SetupLock>();
}

}  // namespace mirvane
