// SPDX-License-Identifier: MIT
// The walk over a run of held records passed over, stepping on by their
// length while the size bytes stay the same.
#include "scan/passed_over.h"

namespace nicktool {

HeldRun WalkPassedOver(std::span<const char> held, bool only_matching) {
  HeldRun run;
  const char* fields = held.data();
  int64_t left = static_cast<int64_t>(held.size());
  while (left >= kRecordHead && PassedOver(fields, only_matching)) {
    const char size = fields[kSizeOffset];
    const int64_t length = static_cast<unsigned char>(size) * kSizeUnit;
    ++run.passes;
    if (length == 0) {  // it would be read again for ever
      run.ends_walk = true;
      break;
    }
    // Records that start at or before `last` are held up to their size byte.
    const int64_t last = left - kRecordHead;
    int64_t next = length;
    while (next <= last && fields[next + kSizeOffset] == size &&
           PassedOver(fields + next, only_matching)) {
      ++run.passes;
      next += length;
    }
    run.length += next;
    if (next >= left) break;  // the next record starts past the held bytes
    fields += next;
    left -= next;
  }
  return run;
}

}  // namespace nicktool
