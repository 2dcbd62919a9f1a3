// SPDX-License-Identifier: MIT
// The records an option neither lists nor writes: the test of one, and the
// walk over a run of them in the bytes the field reader holds.
#ifndef NICKTOOL_SCAN_PASSED_OVER_H_
#define NICKTOOL_SCAN_PASSED_OVER_H_

#include <cstdint>
#include <span>
#include <string_view>

#include "core/user_record.h"
#include "scan/record_edit.h"

namespace nicktool {

// Whether the option neither lists nor writes a record of `name` and
// `alias`: it has no alias, or `only_matching` and its alias is not equal to
// its name.
inline bool PassedOver(std::string_view name, std::string_view alias,
                       bool only_matching) {
  if (AliasIsEmpty(alias)) return true;
  return only_matching && !AliasEqualsName(name, alias);
}

// The same for the held record at `fields`.
inline bool PassedOver(const char* fields, bool only_matching) {
  return PassedOver(std::string_view(fields + kNameOffset, kNameWidth),
                    std::string_view(fields + kAliasOffset, kAliasWidth),
                    only_matching);
}

// A run of held records that the option neither lists nor writes.
struct HeldRun {
  int64_t passes = 0;      // its records, one of length 0 included
  int64_t length = 0;      // its bytes in the file: the next record is there
  bool ends_walk = false;  // its last record has length 0
};

// Walks the records passed over (PassedOver) from the first of `held` on,
// up to the first one that is not, has length 0 (counted in the run) or is
// not held up to its size byte.
//
// Records of the same length mostly follow one another, so from each
// record the walk steps on by its length for as long as the size bytes stay
// the same and the records passed over: the place of each record is known
// before the size byte of the one before it is read, and the reads need not
// wait on one another. The run walked, as HeldRun tells it.
HeldRun WalkPassedOver(std::span<const char> held, bool only_matching);

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_PASSED_OVER_H_
