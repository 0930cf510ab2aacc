#pragma once
// The numbers the JSON writer prints, shared by the tests of its form and of its
// independence from the locale.
#include <limits>

namespace mirvane::test {

// The shortest text that reads back as the same double, in the form std::to_chars
// gives without a format: fixed or scientific, whichever is shorter, fixed on a tie.
// Each text below is what the writer printed when it used std::to_chars.
struct NumberCase { double in; const char* out; };
const NumberCase kNumbers[] = {
    {0, "0"}, {-0.0, "0"}, {6, "6"}, {62.5, "62.5"}, {100, "100"}, {-1.25, "-1.25"},
    {std::numeric_limits<double>::quiet_NaN(), "0"}, {std::numeric_limits<double>::infinity(), "0"},
    {-std::numeric_limits<double>::infinity(), "0"},
    // Whole numbers: fixed while no longer than the scientific form.
    {1000, "1000"}, {12345, "12345"}, {1e5, "1e+05"}, {150000, "150000"}, {1e6, "1e+06"},
    {-1e6, "-1e+06"}, {1234567, "1234567"}, {1.5e7, "1.5e+07"}, {12345678, "12345678"},
    {1e16, "1e+16"}, {1e21, "1e+21"}, {-1e21, "-1e+21"}, {1e23, "1e+23"},
    {9007199254740993.0, "9007199254740992"},
    // A long whole number in fixed form has all its digits, not the shortest ones.
    {123456789012345680000.0, "123456789012345683968"},
    {1.2345678901234568e21, "1234567890123456774144"},
    {18446744073709551616.0, "18446744073709551616"},
    // Fractions.
    {0.1, "0.1"}, {-0.1, "-0.1"}, {0.3, "0.3"}, {0.1 + 0.2, "0.30000000000000004"},
    {1.0 / 3, "0.3333333333333333"}, {2.0 / 3, "0.6666666666666666"}, {4.35, "4.35"},
    {123.456, "123.456"}, {33.333333333333336, "33.333333333333336"}, {0.0025, "0.0025"},
    {0.001, "0.001"}, {0.0001, "1e-04"}, {0.000123, "0.000123"}, {1.5e-5, "1.5e-05"},
    {1e-6, "1e-06"}, {1.25e-7, "1.25e-07"},
    // The ends of the range.
    {5e-324, "5e-324"}, {-5e-324, "-5e-324"}, {2.2250738585072014e-308, "2.2250738585072014e-308"},
    {1.7976931348623157e308, "1.7976931348623157e+308"}, {1e100, "1e+100"},
    // Powers of two whose nearest decimal of the shortest length does not read back,
    // while the one above it does.
    {0x1p-1017, "7.120236347223045e-307"}, {0x1p89, "6.189700196426902e+26"},
    {0x1p863, "6.150157786156811e+259"},
};

}  // namespace mirvane::test
