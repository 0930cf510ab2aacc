#pragma once
// A parsed JSON document written the way the program's JSON writer writes: compact,
// every object as a map with its keys sorted by byte value.
#include <boost/json/value.hpp>
#include <string>

namespace mirvane {

std::string jsonSorted(const boost::json::value& value);

}  // namespace mirvane
