// SPDX-License-Identifier: MIT
// The writer rule of the writing options: whoever could have changed the
// user file's path must be able to write the file held themselves.
#ifndef NICKTOOL_FILES_WRITER_RULE_H_
#define NICKTOOL_FILES_WRITER_RULE_H_

#include <cstdint>

#include "platform/system.h"

namespace nicktool {

// Who, besides the superuser and the running user, may add, remove or
// rename the entries of a directory: its owner; its group where it is
// group-writable; everyone where it is world-writable.
struct Writers {
  int64_t owner = -1;  // -1: none to count
  int64_t group = -1;  // -1: none to count
  bool everyone = false;
};

// The writers of the directory `directory` describes (facts read from a
// handle of it) for a run of `running_user`.
Writers WritersOf(const EntryInfo& directory, int64_t running_user);

// True when each of `writers` may write the file `file` describes
// themselves: its owner by ownership, a group by the file's group with
// group write, anyone by world write, and a directory's owner also through
// the groups the system says they are in. False where that cannot be told
// (the owner's groups unknown).
bool WritersMayWrite(FileSystem& files, const Writers& writers,
                     const EntryInfo& file);

}  // namespace nicktool

#endif  // NICKTOOL_FILES_WRITER_RULE_H_
