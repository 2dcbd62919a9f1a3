// SPDX-License-Identifier: MIT
// The writer rule asked of one directory, or of a copy, at a time, with the
// writer it fails for: what the refusal line names.
#ifndef NICKTOOL_FILES_WRITER_CHECK_H_
#define NICKTOOL_FILES_WRITER_CHECK_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "files/access_rules.h"
#include "files/refusal.h"

namespace nicktool {

// How the rule went for one directory or copy.
struct WriterCheck {
  bool passed = true;
  // Where it failed: the first writer who may not write the file, in the
  // order owner, named user, group, everyone; nothing where who they are
  // cannot be told (an account or a group's members the database does not
  // know).
  std::optional<Culprit> who;
};

// Whether every one of EntryWriters(dir, entry_owner) (files/writer_rule.h)
// may write `file` by `path`, as AllMayWrite decides it.
WriterCheck CheckEntryWriters(Accounts& accounts, const Permissions& dir,
                              int64_t entry_owner, const Permissions& file,
                              const std::vector<Permissions>& path);

// Whether every one of FileWriters(copy, copy_path) may write `file` by
// `path`.
WriterCheck CheckCopyWriters(Accounts& accounts, const Permissions& copy,
                             const std::vector<Permissions>& copy_path,
                             const Permissions& file,
                             const std::vector<Permissions>& path);

}  // namespace nicktool

#endif  // NICKTOOL_FILES_WRITER_CHECK_H_
