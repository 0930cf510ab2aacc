#pragma once
#include <string>
#include <string_view>

namespace mirvane::http {

// What assign does, for the strings a connection reuses request after request: it
// keeps their memory and, unlike libstdc++'s assign, takes no general replace path,
// which cost about an eighth of the user time of a "/game" request.
inline void overwrite(std::string& to, std::string_view from) {
  to.resize(from.size());
  from.copy(to.data(), from.size());
}

}  // namespace mirvane::http
