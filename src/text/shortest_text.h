#pragma once
// A double as the shortest decimal text that reads back as the same value, in the
// form C++'s std::to_chars gives without a format: 62.5, 100, 0.001, 1e+06, 1e-04,
// 123456789012345683968, 2.2250738585072014e-308. Written without floating-point
// to_chars, which the C++ library of macOS lacks before 13.3.
#include <string>

namespace mirvane {

// `number` must be finite.
std::string shortestText(double number);

}  // namespace mirvane
