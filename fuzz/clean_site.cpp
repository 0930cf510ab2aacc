// Site::parse on any text: whatever it accepts is an http(s) address without control
// characters, fit to go into a site file or onto a command line; and its origin, when
// it has one, is of the same scheme and carries no path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/site.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<mirvane::Site> parsed = mirvane::Site::parse({reinterpret_cast<const char*>(data), size});
  if (!parsed) return 0;
  const std::string& site = parsed->address();
  if (!site.starts_with("http://") && !site.starts_with("https://")) std::abort();
  for (unsigned char c : site)
    if (c < 0x20 || c == 0x7F) std::abort();
  const std::string& origin = parsed->origin();
  if (origin.empty()) return 0;
  if (site.compare(0, site.find("://") + 3, origin, 0, origin.find("://") + 3) != 0) std::abort();
  if (origin.find('/', origin.find("://") + 3) != std::string::npos) std::abort();
  return 0;
}
