// SPDX-License-Identifier: MIT
// The count format on the values where its rules change.
#include "console/count_format.h"

#include <gtest/gtest.h>

namespace nicktool {
namespace {

TEST(CountFormat, WholeDigitsAndExponentForm) {
  const struct {
    int64_t value;
    const char* printed;
  } cases[] = {
      {0, " 0 "},
      {120, " 120 "},
      {-1, "-1 "},
      {9999999, " 9999999 "},
      {10000000, " 1E+07 "},
      {12345678, " 1.234568E+07 "},
      {12345674, " 1.234567E+07 "},
      {99999995, " 1E+08 "},
      {99999994, " 9.999999E+07 "},
      {1000000000, " 1E+09 "},
      {999999950, " 1E+09 "},  // rounded up into the next exponent
      {1234567890, " 1.234568E+09 "},
      // Two-digit exponents take no padding digit.
      {10000000000, " 1E+10 "},
      {9999999950, " 1E+10 "},  // rounded up into the first of them
      {12345678901, " 1.234568E+10 "},
      {16777217, " 1.677722E+07 "},
      {-12345678, "-1.234568E+07 "},
      {1000000000000000000, " 1E+18 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatCount(c.value), c.printed) << c.value;
  }
}

}  // namespace
}  // namespace nicktool
