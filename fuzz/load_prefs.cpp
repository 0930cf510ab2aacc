// loadPrefs on any prefs.json; whatever it reads, savePrefs writes in a form that
// reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/files.h"
#include "core/prefs.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = mirvane::fuzz::scratchFolder();
  if (!mirvane::writeFile(folder + "/prefs.json", {reinterpret_cast<const char*>(data), size})) std::abort();
  const mirvane::Prefs loaded = mirvane::loadPrefs(folder);
  mirvane::savePrefs(folder, loaded);
  if (mirvane::loadPrefs(folder) != loaded) std::abort();
  return 0;
}
