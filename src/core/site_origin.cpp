#include "core/site_origin.h"

#include <boost/url/ipv6_address.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "text/ascii.h"
#include "text/hex.h"

namespace mirvane {
namespace {

// The shortest form a browser writes: lower-case hexadecimal pieces without leading
// zeros, the first longest run of two or more zero pieces written as "::", and no
// dotted IPv4 tail.
std::string ipv6Text(const boost::urls::ipv6_address::bytes_type& bytes) {
  std::array<unsigned, 8> pieces{};
  for (size_t i = 0; i < pieces.size(); ++i) pieces[i] = bytes[2 * i] << 8 | bytes[2 * i + 1];
  size_t runStart = pieces.size();
  size_t runLength = 1;  // a single zero piece is written out
  for (size_t i = 0; i < pieces.size(); ++i) {
    size_t end = i;
    while (end < pieces.size() && pieces[end] == 0) ++end;
    if (end - i > runLength) {
      runStart = i;
      runLength = end - i;
    }
    i = std::max(i, end);
  }
  std::string text;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i == runStart) {
      text += i == 0 ? "::" : ":";
      i += runLength - 1;
      continue;
    }
    const int digits = pieces[i] >= 0x1000 ? 4 : pieces[i] >= 0x100 ? 3 : pieces[i] >= 0x10 ? 2 : 1;
    appendHex(text, pieces[i], digits, HexCase::lower);
    if (i + 1 < pieces.size()) text += ':';
  }
  return text;
}

// The URL Standard's forbidden domain code points are the rest of ASCII.
bool allowedInDomain(char c) {
  static constexpr std::string_view kForbidden = " #%/:<>?@[\\]^|";
  const auto byte = static_cast<unsigned char>(c);
  return byte > 0x20 && byte < 0x7F && kForbidden.find(c) == std::string_view::npos;
}

std::string originHost(const boost::urls::authority_view& authority) {
  switch (authority.host_type()) {
    case boost::urls::host_type::ipv4:
      return authority.host_ipv4_address().to_string();
    case boost::urls::host_type::ipv6:
      return "[" + ipv6Text(authority.host_ipv6_address().to_bytes()) + "]";
    case boost::urls::host_type::name: {
      // Escapes are undone, as a browser's address parser does; a name that is not
      // plain ASCII then, or holds a character no domain may hold, is one no page has.
      const std::string name = authority.host_name();
      return std::all_of(name.begin(), name.end(), allowedInDomain) ? asciiLower(name) : "";
    }
    default:  // IPvFuture: no browser opens such an address
      return "";
  }
}

unsigned defaultPort(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

}  // namespace

std::string browserOrigin(std::string_view scheme, const boost::urls::authority_view& authority) {
  const std::string host = originHost(authority);
  if (host.empty()) return "";

  std::string origin = std::string(scheme) + "://" + host;
  const std::string_view port(authority.port().data(), authority.port().size());
  unsigned number = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
  // An empty port is the default one; the site address allows only digits up to 65535.
  if (port.empty() || error != std::errc() || end != port.data() + port.size()) return origin;
  if (number != defaultPort(scheme)) origin += ":" + std::to_string(number);
  return origin;
}

}  // namespace mirvane
