#include "text/shortest_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "text/read_double.h"

namespace mirvane {
namespace {

// printf converts exactly on every system the program runs on, and readDouble reads
// back exactly; only printf's decimal point follows the locale. The program never
// calls setlocale, so the C locale's "." is in force, but nothing here depends on it:
// only the digits and the exponent are taken from printf's text, and readDouble is
// given a text without a point.

// The value digits[0].digits[1...] × 10^exponent.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

// The digits and exponent of printf's "%e" text, whatever decimal point stands
// between the digits.
Decimal decimalOf(const char* text) {
  Decimal decimal;
  for (; *text != 'e'; ++text) {
    if (*text >= '0' && *text <= '9') decimal.digits += *text;
  }
  decimal.exponent = std::atoi(text + 1);
  return decimal;
}

bool readsBack(const Decimal& decimal, double number) {
  const int scale = decimal.exponent - static_cast<int>(decimal.digits.size()) + 1;
  const std::string text = decimal.digits + "e" + std::to_string(scale);
  return readDouble(text) == number;
}

// The next decimal of as many digits up: 1.29 gives 1.30, 9.99 gives 10.0.
Decimal nextUp(Decimal decimal) {
  std::size_t i = decimal.digits.size();
  while (i > 0 && decimal.digits[i - 1] == '9') decimal.digits[--i] = '0';
  if (i > 0) {
    ++decimal.digits[i - 1];
    return decimal;
  }
  decimal.digits.pop_back();
  decimal.digits.insert(decimal.digits.begin(), '1');
  ++decimal.exponent;
  return decimal;
}

// The fewest digits that read back as `magnitude` (positive), the nearest such when
// two do. printf rounds to the nearest decimal of a given length; below a power of
// two the doubles lie twice as close together as above it, so there the nearest may
// miss while the one above it reads back.
Decimal shortestDecimal(double magnitude) {
  constexpr int kMaxDigits = 17;  // always enough for a double
  char text[32];
  Decimal nearest;
  for (int digits = 1; digits <= kMaxDigits; ++digits) {
    std::snprintf(text, sizeof text, "%.*e", digits - 1, magnitude);
    nearest = decimalOf(text);
    if (readsBack(nearest, magnitude)) return nearest;
    const Decimal above = nextUp(nearest);
    if (readsBack(above, magnitude)) return above;
  }
  return nearest;
}

std::string scientific(const Decimal& decimal) {
  std::string out(1, decimal.digits[0]);
  if (decimal.digits.size() > 1) out += "." + decimal.digits.substr(1);
  out += decimal.exponent < 0 ? "e-" : "e+";
  const int exponent = std::abs(decimal.exponent);
  if (exponent < 10) out += '0';
  return out + std::to_string(exponent);
}

}  // namespace

std::string shortestText(double number) {
  const double magnitude = std::fabs(number);
  const Decimal decimal = shortestDecimal(magnitude);
  const int digits = static_cast<int>(decimal.digits.size());
  const int exponent = decimal.exponent;
  const std::string sign = std::signbit(number) ? "-" : "";

  // The shorter of the two forms, the fixed one on a tie.
  const int scientificLength = digits + (digits > 1) + 2 + (std::abs(exponent) >= 100 ? 3 : 2);
  const int fixedLength = exponent >= digits - 1 ? exponent + 1
                          : exponent >= 0        ? digits + 1
                                                 : digits + 1 - exponent;
  if (scientificLength < fixedLength) return sign + scientific(decimal);
  if (exponent >= digits - 1) {
    // A whole number comes out with all its digits, as printf's "%.0f" writes them
    // (no decimal point): 2^60 is 1152921504606846976, not 1152921504606847000.
    // Chosen only when no longer than the scientific form, so at most 23 digits.
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", magnitude);
    return sign + text;
  }
  if (exponent >= 0) return sign + decimal.digits.substr(0, exponent + 1) + "." + decimal.digits.substr(exponent + 1);
  return sign + "0." + std::string(-exponent - 1, '0') + decimal.digits;
}

}  // namespace mirvane
