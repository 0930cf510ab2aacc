// The wizard's secret.
#include <gtest/gtest.h>

#include "system/random_token.h"

namespace mirvane {
namespace {

TEST(RandToken, ThirtyTwoLowerCaseHexDigitsEachTimeNew) {
  std::string first = randToken().value(), second = randToken().value();
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(first.size(), 32u);
  // Thirty-two hex digits carry 128 bits, so two equal tokens in a row point to a repeating
  // source, not chance.
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace mirvane
