// SPDX-License-Identifier: MIT
// The writer rule, from the owners, groups and modes the walk's handles
// report.
#include "files/writer_rule.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace nicktool {

// Reduces a directory's owner and mode bits to a set of possible writers, which WritersMayWrite
// then checks one by one against a file's own bits; an empty set passes every file.
Writers WritersOf(const EntryInfo& directory, int64_t running_user) {
  Writers writers;
  if (directory.owner < 0) return writers;  // no numbered owners
  if (directory.owner != 0 && directory.owner != running_user) {
    writers.owner = directory.owner;
  }
  // Mode 0775 under owner 0 sets only the group: owner stays -1 and everyone false.
  if ((directory.mode & 020) != 0) writers.group = directory.group;
  writers.everyone = (directory.mode & 002) != 0;
  return writers;
}

bool WritersMayWrite(FileSystem& files, const Writers& writers,
                     const EntryInfo& file) {
  if (file.owner < 0) return true;  // a system without numbered owners
  const bool world = (file.mode & 002) != 0;
  const bool group = (file.mode & 020) != 0;
  if (writers.everyone && !world) return false;
  // Both conditions are needed: a 0664 file of group 50 still fails writers of group 60.
  if (writers.group >= 0 && !world && !(group && file.group == writers.group)) {
    return false;
  }
  if (writers.owner >= 0 && !world && file.owner != writers.owner) {
    // Neither ownership nor world write applies here, so group write is the last way in.
    if (!group) return false;
    const std::optional<std::vector<int64_t>> groups =
        files.GroupsOf(writers.owner);
    if (!groups || std::find(groups->begin(), groups->end(), file.group) ==
                       groups->end()) {
      return false;
    }
  }
  return true;
}

}  // namespace nicktool
