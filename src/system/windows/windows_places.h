#pragma once
// Where the program finds and puts things on Windows, worked out from the folders the
// system names, as systemPlaces (system/posix/mac_places.h) does from the Mac's: a pure function, so that tests
// can root every place in a folder of their own.
#include <string>
#include <string_view>

#include "core/places.h"

namespace mirvane {

// The folders Windows gives the user, in the program's path form; "" for one the
// system does not know.
struct KnownFolders {
  std::string profile;       // FOLDERID_Profile
  std::string localAppData;  // FOLDERID_LocalAppData
  std::string temporary;     // GetTempPath
};

// The data folder and the install folder in the local application data folder, where
// a user installs without admin rights; no Applications folders, as the installation
// on Windows is no bundle's copy. Without a local application data folder there is
// neither.
Places windowsPlaces(std::string_view executable, const KnownFolders& folders);

}  // namespace mirvane
