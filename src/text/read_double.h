#pragma once
// A decimal text read as the nearest double, rounded once and correctly: the test of
// the shortest text that reads back rests on it.
#include <string>

namespace mirvane {

// `text` holds digits and an exponent ("615015778615681e245"), nothing else.
double readDouble(const std::string& text);

}  // namespace mirvane
