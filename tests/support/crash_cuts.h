// SPDX-License-Identifier: MIT
// The power cuts a crash sweep tries on the fake's disk: what each file
// keeps of its unsynced pieces and each directory of its unsynced name
// changes, enumerated around one file at a time or drawn jointly.
#ifndef NICKTOOL_TESTS_SUPPORT_CRASH_CUTS_H_
#define NICKTOOL_TESTS_SUPPORT_CRASH_CUTS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "support/fake_disk.h"

namespace nicktool {

// A file with at most this many unsynced pieces has every subset of them
// tried; one with more, drawn ones.
inline constexpr size_t kEverySubsetUpTo = 8;

// The cuts tried at the crash point `point` of `disk`: for each file with
// unsynced pieces, each subset of them (all of them, or, past
// kEverySubsetUpTo pieces, none, all and `drawn` subsets drawn from the
// seeds 0 to `drawn` - 1), each with every other file at none or all of its
// pieces and every directory at each prefix of its changes. Where no file
// has any, each prefix of each directory's changes.
std::vector<FakeDisk::Kept> CutsAround(const FakeDisk& disk, int64_t point,
                                       int drawn);

// The cut drawn from `seed`: each file a subset of its pieces, each
// directory a prefix of its changes, all at once.
FakeDisk::Kept DrawnCut(const FakeDisk& disk, uint64_t seed);

// `kept` as one line, for a trace: each file's identity and pieces kept
// ("#3 1011"), each directory's prefix ("'': 2").
std::string CutText(const FakeDisk::Kept& kept);

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_CRASH_CUTS_H_
