// cleanSite on any text: whatever it accepts is an http(s) address without control
// characters, fit to go into a site file or onto a command line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/site.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string site = mirvane::cleanSite({reinterpret_cast<const char*>(data), size});
  if (site.empty()) return 0;
  if (!site.starts_with("http://") && !site.starts_with("https://")) std::abort();
  for (unsigned char c : site)
    if (c < 0x20 || c == 0x7F) std::abort();
  return 0;
}
