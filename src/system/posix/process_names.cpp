/*
 * Hands out a callable that runs ps when called; runner must outlive it.
 */
#include "system/process_names.h"

namespace mirvane {

ProcessNames processNames(ProcessRunner& runner) {
  return [&runner] { return runner.capture({"ps", "-axo", "comm="}); };
}

}  // namespace mirvane
