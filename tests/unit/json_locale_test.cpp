// The writer's numbers under a locale with a decimal comma, made with localedef.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>

#include "core/json.h"
#include "json_numbers.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "system/posix/posix_runner.h"

namespace mirvane {
namespace {

using test::kNumbers;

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

}  // namespace
}  // namespace mirvane
