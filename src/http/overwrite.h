#pragma once
#include <string>
#include <string_view>

namespace mirvane::http {

// What assign does, for the strings a connection reuses request after request: it
// keeps their memory and, unlike libstdc++'s assign, takes no general replace path,
// which showed in the profiles of a "/game" request (docs/benchmarks.md, the row
// "CPU time per "/game" request" and "What the figures led to").
inline void overwrite(std::string& to, std::string_view from) {
  to.resize(from.size());
  from.copy(to.data(), from.size());
}

}  // namespace mirvane::http
