#pragma once
// The origin a browser gives a page of the site: what it writes in the Origin header
// of every request that page sends across origins.
#include <string>
#include <string_view>

namespace mirvane {

// The site address reduced to the browser's form of its origin: the scheme, "://",
// the host in lower case (an IPv6 literal in its shortest form, in brackets) and the
// port only when it is not the scheme's default. "" when the host is not plain ASCII:
// a browser sends such a host in its IDNA A-label form, which this program does not
// derive, so no Origin header can be the site's.
std::string siteOrigin(std::string_view site);

}  // namespace mirvane
