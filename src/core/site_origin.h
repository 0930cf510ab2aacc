#pragma once
// The origin a browser gives a page of the site: what it writes in the Origin header
// of every request that page sends across origins.
#include <boost/url/authority_view.hpp>
#include <string>
#include <string_view>

namespace mirvane {

// The site address's scheme ("http" or "https") and authority, as parsed, in the
// browser's form of an origin: the scheme, "://", the host in lower case (an IPv6
// literal in its shortest form, in brackets) and the port only when it is not the
// scheme's default. "" when the host is not plain ASCII: a browser sends such a host
// in its IDNA A-label form, which this program does not derive, so no Origin header
// can be the site's.
std::string browserOrigin(std::string_view scheme, const boost::urls::authority_view& authority);

}  // namespace mirvane
