#pragma once
// What Linux and the Mac do differently within the POSIX calls they share: each
// system's folder (linux/, mac/) defines these for its own kernel and C library.
#include <spawn.h>
#include <sys/resource.h>

#include <string>

namespace mirvane {

// Adds to actions what keeps every descriptor from 3 up out of a started child; 0,
// or the error of the call that failed.
int closeDescriptorsAbove2(posix_spawn_file_actions_t& actions);

// The spawn flags that close in the child every descriptor the file actions leave
// untouched, where the system closes them through a flag rather than an action.
short closingSpawnFlags();

// The highest soft limit on open files the kernel takes under the given hard limit.
rlim_t fileLimitCeiling(rlim_t hardLimit);

// The running executable's path as the system reports it, which may be relative or
// a link; "" when it gives none.
std::string reportedExecutablePath();

}  // namespace mirvane
