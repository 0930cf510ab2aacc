// The site-file reader on any file content.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/files.h"
#include "core/site.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = mirvane::fuzz::scratchFolder() + "/site.url";
  if (!mirvane::writeFile(file, {reinterpret_cast<const char*>(data), size})) std::abort();
  const std::optional<mirvane::Site> site = mirvane::siteFromFile(file);
  // What the reader gives is always a cleaned address.
  if (site && !mirvane::Site::parse(site->address())) std::abort();
  return 0;
}
