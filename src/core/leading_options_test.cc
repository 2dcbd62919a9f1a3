// SPDX-License-Identifier: MIT
// Unit tests of the leading options' words.
#include "core/leading_options.h"

#include <gtest/gtest.h>

namespace nicktool {
namespace {

// One LeadingOptions is carried through the first calls, so their order matters: the repeat is
// refused because explain is already set.
TEST(LeadingOptionsTest, EachWholeWordOnceInAnyCase) {
  LeadingOptions taken;
  EXPECT_TRUE(TakeLeadingOption("--Explain", &taken));
  EXPECT_FALSE(TakeLeadingOption("--EXPLAIN", &taken));  // once only
  EXPECT_TRUE(TakeLeadingOption("--exit-STATUS", &taken));
  EXPECT_TRUE(taken.explain);
  EXPECT_TRUE(taken.exit_status);
  // Starts empty, so each refusal below comes from the word itself: "--explainx" fails on length,
  // "--exit_status" at its underscore.
  LeadingOptions none;
  for (const char* word : {"--explainx", "-explain", "--exit_status", "", "--",
                           "--EXPLAIN ", "USER.BBS"}) {
    EXPECT_FALSE(TakeLeadingOption(word, &none)) << word;
  }
  EXPECT_FALSE(none.explain || none.exit_status);
}

}  // namespace
}  // namespace nicktool
