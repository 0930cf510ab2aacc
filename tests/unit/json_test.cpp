/*
 * Pins the exact text the JSON writer gives for strings, numbers, parsed documents and records
 * built field by field. Whole outputs are compared, so a change in spacing, key order or escape
 * form fails here. The number table is shared with the locale test, which holds the writer to the
 * same texts.
 */
#include "core/json.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "core/json_sorted.h"
#include "json_numbers.h"

namespace mirvane {
namespace {

using test::kNumbers;

TEST(JsonWriter, StringEscapes) {
  // The input is a std::string because one row holds a zero byte, where a plain C string would
  // end.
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


TEST(JsonWriter, Numbers) {
  for (const auto& c : kNumbers) EXPECT_EQ(jsonNumber(c.in), c.out) << c.out;
}

TEST(JsonWriter, SortedMapsAtEveryDepth) {
  // Keys sort by byte value, so "B" (0x42) comes before "a" (0x61). The largest unsigned 64-bit
  // value must stay an integer: as a double it would become 18446744073709551616.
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
