// The wizard's action-body decoder on any body; the first byte tells whether the
// server cut the body off at its limit.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/do_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool cut = data[0] & 1;
  std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  mirvane::decodeDoRequest(body, cut);
  return 0;
}
