#pragma once
// The thread that the system's application events arrive on.
#include <functional>

#include "core/app_events.h"

namespace mirvane {

// Runs flow with the system's application events as its source. On a Mac, a process
// started from an application bundle gets them from AppKit's event loop, which then
// holds the main thread while flow runs on a thread of its own; elsewhere flow runs
// on the calling thread and no event comes. The process ends when flow returns.
[[noreturn]] void withAppEvents(const std::function<void(AppEventSource&)>& flow);

}  // namespace mirvane
