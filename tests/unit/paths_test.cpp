#include "core/paths.h"

#include <gtest/gtest.h>

namespace mirvane {
namespace {

TEST(Paths, CleanPath) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"", "."}, {"/", "/"}, {"a//b/./c/", "a/b/c"}, {"/a/b/../c", "/a/c"}, {"/..", "/"},
      {"a/../..", ".."}, {"../a", "../a"}, {"./x", "x"},
  };
  for (auto& c : cases) EXPECT_EQ(cleanPath(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace mirvane
