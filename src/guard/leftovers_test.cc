// SPDX-License-Identifier: MIT
// Unit tests of the temporary copy's name by the user file's identity.
// (The clean-up is tested on the whole program.)
#include "guard/leftovers.h"

#include <gtest/gtest.h>

namespace nicktool {
namespace {

TEST(TemporaryPrefixTest, NamesTheVolumeAndIndexInHexadecimal) {
  EXPECT_EQ(TemporaryPrefix({0x803, 0x1a2b}), ".nicktool-backup-803-1a2b-");
  EXPECT_EQ(TemporaryPrefix({0, 0}), ".nicktool-backup-0-0-");
  // Two files of one volume never share a prefix that one begins the
  // other's with: the separator ends the index.
  EXPECT_FALSE(TemporaryPrefix({1, 0x12}).starts_with(TemporaryPrefix({1, 1})));
  EXPECT_EQ(TemporaryPrefix({~uint64_t{0}, 1}),
            ".nicktool-backup-ffffffffffffffff-1-");
}

}  // namespace
}  // namespace nicktool
