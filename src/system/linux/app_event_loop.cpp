// Linux sends an application no events: everything it is asked
// for arrives on its command line.
#include "system/app_event_loop.h"

#include "system/end_process.h"

namespace mirvane {

void withAppEvents(const std::function<void(AppEventSource&)>& flow) {
  NoAppEvents none;
  flow(none);
  endProcess();
}

}  // namespace mirvane
