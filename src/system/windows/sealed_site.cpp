#include "system/windows/sealed_site.h"

#include <windows.h>

namespace mirvane {

std::string sealedSite() {
  // A resource of the executable's own image: mapped with it, never freed.
  HRSRC found = FindResourceW(nullptr, L"SITE_URL", RT_RCDATA);
  if (!found) return "";
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return "";
  return std::string(static_cast<const char*>(bytes), SizeofResource(nullptr, found));
}

}  // namespace mirvane
