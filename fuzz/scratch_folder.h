#pragma once
// A folder of the fuzz target's own for the files an input is written to, removed
// when the target exits. It lies in TMPDIR (else /tmp): a run writes there only.
#include <cstdlib>
#include <string>

#include "core/files.h"

namespace mirvane::fuzz {

inline const std::string& scratchFolder() {
  // Never destroyed: the clean-up at exit still needs it.
  static const std::string* folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    auto* made = new std::string(std::string(tmp && *tmp ? tmp : "/tmp") + "/mirvane-fuzz-XXXXXX");
    if (!mkdtemp(made->data())) std::abort();
    std::atexit([] { removeTree(scratchFolder()); });
    return made;
  }();
  return *folder;
}

}  // namespace mirvane::fuzz
