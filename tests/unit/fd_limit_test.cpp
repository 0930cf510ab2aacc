/*
 * Checks that raiseFileLimit lifts the soft limit on open files to the hard one, starting from a
 * soft limit lowered to 64.
 */
#include "system/posix/fd_limit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace mirvane {
namespace {

TEST(FileLimit, SoftLimitIsRaisedToTheHardLimit) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  if (saved.rlim_max <= 64) GTEST_SKIP() << "hard limit too low to lower the soft one";
  rlimit low = saved;
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  EXPECT_TRUE(raiseFileLimit());
  rlimit now{};
  getrlimit(RLIMIT_NOFILE, &now);
  EXPECT_EQ(now.rlim_cur, saved.rlim_max);
  EXPECT_TRUE(raiseFileLimit());  // already there
  // The limit holds for the whole process, so later tests would feel a changed one.
  setrlimit(RLIMIT_NOFILE, &saved);
}

}  // namespace
}  // namespace mirvane
