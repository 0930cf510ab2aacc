#include "core/json.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <limits>

#include "core/json_sorted.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "system/posix/posix_runner.h"

namespace mirvane {
namespace {

TEST(JsonWriter, StringEscapes) {
  struct Case { std::string in; std::string out; } cases[] = {
      {"", R"("")"},
      {"plain é 😀", "\"plain é 😀\""},
      {"a\"b\\c/", R"("a\"b\\c/")"},
      {"<script>&amp;", R"("\u003cscript\u003e\u0026amp;")"},
      {"x\u2028y\u2029z", R"("x\u2028y\u2029z")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("\0\x01\x08\x0c\x1f", 5), R"("\u0000\u0001\u0008\u000c\u001f")"},
      {"\x7f", "\"\x7f\""},
      // Each byte that starts no valid sequence becomes one U+FFFD.
      {"a\xff", "\"a\uFFFD\""},
      {"\xE2\x82", "\"\uFFFD\uFFFD\""},           // truncated
      {"\xC0\xAF", "\"\uFFFD\uFFFD\""},           // overlong
      {"\xED\xA0\x80", "\"\uFFFD\uFFFD\uFFFD\""},  // surrogate
      {"\xF4\x90\x80\x80", "\"\uFFFD\uFFFD\uFFFD\uFFFD\""},  // above U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(jsonString(c.in), c.out) << c.in;
}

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

TEST(JsonWriter, Numbers) {
  for (const auto& c : kNumbers) EXPECT_EQ(jsonNumber(c.in), c.out) << c.out;
}

// printf and strtod follow the locale's decimal point; the writer's numbers must not,
// whatever locale a library might set.
TEST(JsonWriter, NumbersIgnoreADecimalComma) {
  test::TempDir dir;
  {
    std::ofstream(dir / "comma.src") << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\nEND LC_NUMERIC\n";
  }
  // It warns about the categories the source leaves out, and says so in its status.
  PosixRunner().run({"localedef", "-c", "-i", dir / "comma.src", "-f", "ANSI_X3.4-1968", dir / "comma"});
  test::ScopedEnv path("LOCPATH", dir.path());
  ASSERT_NE(std::setlocale(LC_NUMERIC, "comma"), nullptr);
  char text[16];
  std::snprintf(text, sizeof text, "%g", 62.5);
  const std::string inForce = text;
  for (const auto& c : kNumbers) EXPECT_EQ(jsonNumber(c.in), c.out) << c.out;
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(inForce, "62,5");
}

TEST(JsonWriter, SortedMapsAtEveryDepth) {
  const auto doc = boost::json::parse(
      R"({"b":1,"a":{"d":[true,null,"x<"],"c":2.5},"B":-3,"":18446744073709551615})");
  EXPECT_EQ(jsonSorted(doc),
            R"({"":18446744073709551615,"B":-3,"a":{"c":2.5,"d":[true,null,"x\u003c"]},"b":1})");
}

TEST(JsonWriter, RecordKeepsFieldOrder) {
  JsonRecord record;
  record.add("z", "a&b").add("a", true).add("m", std::int64_t{-7}).add("n", 0.5);
  EXPECT_EQ(record.compact(), R"({"z":"a\u0026b","a":true,"m":-7,"n":0.5})");
  EXPECT_EQ(record.indented(), "{\n  \"z\": \"a\\u0026b\",\n  \"a\": true,\n  \"m\": -7,\n  \"n\": 0.5\n}");
}

}  // namespace
}  // namespace mirvane
