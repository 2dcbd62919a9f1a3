// SPDX-License-Identifier: MIT
// Temporary names: their form on every system, and the seeded bytes used
// where the system's randomness fails.
#include "platform/temporary_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace nicktool {
namespace {

TEST(TemporaryName, IsThePrefixTwelveLettersOrDigitsAndTheSuffix) {
  TemporaryNoise noise{};
  for (size_t i = 0; i < noise.size(); ++i) {
    noise[i] = static_cast<unsigned char>(i * 61 + 250);  // wraps past 255
  }
  for (const char* suffix : {"", ".tmp"}) {
    SCOPED_TRACE(suffix);
    const std::string name =
        TemporaryName(".nicktool-backup-1-2-", noise, suffix);
    const std::string s(suffix);
    ASSERT_EQ(name.size(), 21 + kTemporaryNoiseBytes + s.size());
    EXPECT_EQ(name.substr(0, 21), ".nicktool-backup-1-2-");
    EXPECT_EQ(name.substr(name.size() - s.size()), s);
    for (const char c : name.substr(21, kTemporaryNoiseBytes)) {
      EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (c >= '0' && c <= '9'))
          << c;
    }
  }
  // Byte 0 and byte 61 are the alphabet's two ends; 62 wraps to its start.
  TemporaryNoise ends{};
  ends[1] = 61;
  ends[2] = 62;
  EXPECT_EQ(TemporaryName("", ends), "a9aaaaaaaaaa");
}

TEST(TemporaryName, SeedsThatDifferGiveNamesThatDiffer) {
  std::set<std::string> names;
  for (uint32_t seed : {0u, 1u, 256u, 65536u, 16777216u, 0xFFFFFFFFu}) {
    names.insert(TemporaryName("", NoiseFromSeed(seed)));
  }
  EXPECT_EQ(names.size(), 6u);
}

}  // namespace
}  // namespace nicktool
