#pragma once
// The wizard's options map: option name to flag. The page sends what the user chose;
// a name it did not send reads as false.
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace mirvane {

using Options = std::map<std::string, bool, std::less<>>;

inline bool option(const Options& opts, std::string_view name) {
  auto found = opts.find(name);
  return found != opts.end() && found->second;
}

}  // namespace mirvane
