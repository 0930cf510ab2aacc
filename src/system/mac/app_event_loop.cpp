// The Apple Events binding: a Mac tells a bundled application why it was started, and
// later asks it to reopen, to open a link or to quit, through Apple Events delivered
// by AppKit on the main thread; the command line never carries them. The binding also
// keeps App Nap away from the process. It binds as little of AppKit as that needs,
// through the Objective-C runtime's C functions, loaded when the process starts as a
// bundle: the cross-build has neither the runtime's headers nor stubs for its
// libraries.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "core/app_event_mailbox.h"
#include "core/paths.h"
#include "system/app_event_loop.h"
#include "system/end_process.h"
#include "system/exe_path.h"

namespace mirvane {
namespace {

using Id = void*;
using Sel = void*;
using Class = void*;
using FourCharCode = std::uint32_t;

constexpr FourCharCode fourChars(const char (&text)[5]) {
  return static_cast<FourCharCode>(text[0]) << 24 | static_cast<FourCharCode>(text[1]) << 16 |
         static_cast<FourCharCode>(text[2]) << 8 | static_cast<FourCharCode>(text[3]);
}

constexpr FourCharCode kCoreEventClass = fourChars("aevt");
constexpr FourCharCode kReopenApplication = fourChars("rapp");
constexpr FourCharCode kQuitApplication = fourChars("quit");
constexpr FourCharCode kInternetEventClass = fourChars("GURL");
constexpr FourCharCode kGetURL = fourChars("GURL");
constexpr FourCharCode kDirectObject = fourChars("----");

// The few runtime functions used, found at run time.
struct Runtime {
  Class (*getClass)(const char*);
  Sel (*selector)(const char*);
  Class (*allocateClassPair)(Class, const char*, std::size_t);
  signed char (*addMethod)(Class, Sel, void (*)(), const char*);
  void (*registerClassPair)(Class);
  void* (*poolPush)();
  void (*poolPop)(void*);
  void (*msgSend)();  // cast to each call's own signature; it has none of its own

  template <class Result = Id, class... Args>
  Result send(Id receiver, const char* name, Args... args) const {
    auto typed = reinterpret_cast<Result (*)(Id, Sel, Args...)>(msgSend);
    return typed(receiver, selector(name), args...);
  }
  Id sendToClass(const char* className, const char* name) const { return send(getClass(className), name); }
};

template <class Function>
bool find(void* library, const char* name, Function& out) {
  out = reinterpret_cast<Function>(dlsym(library, name));
  return out != nullptr;
}

bool loadRuntime(Runtime& rt) {
  void* objc = dlopen("/usr/lib/libobjc.A.dylib", RTLD_LAZY | RTLD_GLOBAL);
  // Loading AppKit registers its classes with the runtime; nothing is taken from it by name.
  void* appKit = dlopen("/System/Library/Frameworks/AppKit.framework/AppKit", RTLD_LAZY | RTLD_GLOBAL);
  if (!objc || !appKit) return false;
  return find(objc, "objc_getClass", rt.getClass) && find(objc, "sel_registerName", rt.selector) &&
         find(objc, "objc_allocateClassPair", rt.allocateClassPair) && find(objc, "class_addMethod", rt.addMethod) &&
         find(objc, "objc_registerClassPair", rt.registerClassPair) &&
         find(objc, "objc_autoreleasePoolPush", rt.poolPush) && find(objc, "objc_autoreleasePoolPop", rt.poolPop) &&
         find(objc, "objc_msgSend", rt.msgSend);
}

// The methods below are called by AppKit on the main thread, with no way to pass a
// context but the receiver: the binding's state is the process's one.
Runtime runtime;
AppEventMailbox* mailbox = nullptr;

std::string getURLText(Id event) {
  Id param = runtime.send(event, "paramDescriptorForKeyword:", kDirectObject);
  Id text = param ? runtime.send(param, "stringValue") : nullptr;
  const char* utf8 = text ? runtime.send<const char*>(text, "UTF8String") : nullptr;
  return utf8 ? utf8 : "";
}

void handleEvent(Id, Sel, Id event, Id /*reply*/) {
  const auto eventClass = runtime.send<FourCharCode>(event, "eventClass");
  const auto eventID = runtime.send<FourCharCode>(event, "eventID");
  if (eventClass == kInternetEventClass && eventID == kGetURL)
    return mailbox->post({AppEvent::Kind::getURL, getURLText(event)});
  if (eventClass != kCoreEventClass) return;
  if (eventID == kReopenApplication) return mailbox->post({AppEvent::Kind::reopenApplication, ""});
  // Logout, restart and Activity Monitor's Quit. AppKit's own handler would end in
  // exit(), running static destructors under the threads that still use them; this
  // ends the process the way every other end does.
  if (eventID == kQuitApplication) endProcess();
}

// AppKit installs its own handlers for the core events while it launches; ours
// replace them here, after that and before the launch's own event is dispatched.
// Open-application stays AppKit's: its handler is what completes a plain launch and
// sends applicationDidFinishLaunching:, the end-of-launch mark. A plain launch is
// thus the mark with no event before it.
void willFinishLaunching(Id self, Sel, Id /*notification*/) {
  Id manager = runtime.sendToClass("NSAppleEventManager", "sharedAppleEventManager");
  const Sel handler = runtime.selector("handleEvent:withReply:");
  for (auto [eventClass, eventID] : {std::pair{kCoreEventClass, kReopenApplication},
                                     std::pair{kCoreEventClass, kQuitApplication},
                                     std::pair{kInternetEventClass, kGetURL}})
    runtime.send<void>(manager, "setEventHandler:andSelector:forEventClass:andEventID:", self, handler, eventClass,
                       eventID);
}

// AppKit dispatches the launch's own event before this: what comes after is not the
// launch's, and the launch need not wait any longer.
void didFinishLaunching(Id, Sel, Id /*notification*/) { mailbox->endLaunch(); }

Id makeDelegate() {
  Class cls = runtime.allocateClassPair(runtime.getClass("NSObject"), "MirvaneAppEvents", 0);
  if (!cls) return nullptr;
  runtime.addMethod(cls, runtime.selector("applicationWillFinishLaunching:"),
                    reinterpret_cast<void (*)()>(&willFinishLaunching), "v@:@");
  runtime.addMethod(cls, runtime.selector("applicationDidFinishLaunching:"),
                    reinterpret_cast<void (*)()>(&didFinishLaunching), "v@:@");
  runtime.addMethod(cls, runtime.selector("handleEvent:withReply:"), reinterpret_cast<void (*)()>(&handleEvent),
                    "v@:@@");
  runtime.registerClassPair(cls);
  return runtime.send(runtime.send(cls, "alloc"), "init");
}

// A windowless agent is never visible, so App Nap would always take it: its timers
// (the detector's pass, the watch loop) stretched and coalesced, its priority lowered.
// An activity begun on the user's behalf keeps it awake and still lets the Mac sleep
// when idle; it lasts while the object that stands for it lives, which is as long as
// the process.
void keepAwake() {
  constexpr std::uint64_t kUserInitiatedAllowingIdleSystemSleep = 0x00EFFFFF;
  Id processInfo = runtime.sendToClass("NSProcessInfo", "processInfo");
  Id reason = runtime.send(runtime.getClass("NSString"), "stringWithUTF8String:",
                           "Mirvane answers the site and watches for games in the background");
  Id activity = processInfo && reason ? runtime.send(processInfo, "beginActivityWithOptions:reason:",
                                                     kUserInitiatedAllowingIdleSystemSleep, reason)
                                      : nullptr;
  if (activity) runtime.send(activity, "retain");
}

// Only a process started from an application bundle is sent application events.
bool inBundle() { return !bundlePath(executablePath()).empty(); }

// The shared application, its events going to events from now on; null without it.
Id startApplication(AppEventMailbox& events) {
  mailbox = &events;
  void* pool = runtime.poolPush();
  Id app = runtime.sendToClass("NSApplication", "sharedApplication");
  Id delegate = app ? makeDelegate() : nullptr;
  // The application keeps its delegate unretained; this one lives as long as the process.
  if (delegate) runtime.send<void>(app, "setDelegate:", delegate);
  if (delegate) keepAwake();
  runtime.poolPop(pool);
  return delegate ? app : nullptr;
}

}  // namespace

void withAppEvents(const std::function<void(AppEventSource&)>& flow) {
  AppEventMailbox events;
  Id app = inBundle() && loadRuntime(runtime) ? startApplication(events) : nullptr;
  if (!app) {
    NoAppEvents none;
    flow(none);
    endProcess();
  }
  // Never joined: the flow's end, or the run loop's, ends the process.
  std::thread flowThread([&flow, &events] {
    flow(events);
    endProcess();
  });
  runtime.send<void>(app, "run");
  endProcess();
}

}  // namespace mirvane
