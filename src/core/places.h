#pragma once
// Where the program finds and puts things. Worked out once as the program starts, by
// the platform (system/posix/mac_places.h, system/windows/windows_places.h), and
// passed down from there; in-process tests re-root them into a temporary folder.
#include <string>

namespace mirvane {

struct Places {
  std::string executable;        // the running executable's resolved path; "" when unknown
  std::string home;              // HOME; "" when unset or not absolute, and then no folder inside it is used
  std::string dataDir;           // home joined with Library/Application Support/Mirvane
  std::string profileDir;        // dataDir/Profile: the browser profile of the app windows
  std::string wizardProfileDir;  // TMPDIR (or /tmp) joined with mirvane-setup-ui
  std::string applications;      // the system's Applications folder
  std::string homeApplications;  // home/Applications; "" without a home
  std::string lsregister;        // the LaunchServices registration tool
  std::string copyName;          // the installed copy's file name: the bundle Mirvane.app, or Windows' Mirvane.exe
  // Windows' per-user install folder, which holds the one installed executable; "" on
  // the Mac, whose copies go into the Applications folders.
  std::string installDir;
  // The site address sealed into the executable itself (Windows' resource, which the
  // signature covers); "" when it carries none, and always on the Mac, whose bundle
  // carries its site.url among its Resources.
  std::string sealedSite;
};

}  // namespace mirvane
