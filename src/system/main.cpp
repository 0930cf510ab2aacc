#include <cstdlib>

#include "system/launch.h"

// The process ends as soon as the launch flow returns, whatever other threads still
// run: no clean-up, always status 0.
int main(int argc, char** argv) {
  mirvane::launch(argc, argv);
  std::_Exit(0);
}
