// SPDX-License-Identifier: MIT
// The writer rule of the writing options: whoever could have changed the
// user file's path must be able to write the file held themselves, each
// judged as the kernel judges them (files/access_rules.h).
#ifndef NICKTOOL_FILES_WRITER_RULE_H_
#define NICKTOOL_FILES_WRITER_RULE_H_

#include <cstdint>
#include <vector>

#include "files/access_rules.h"
#include "platform/system.h"

namespace nicktool {

// Users besides the superuser and the running user who may change
// something: each counted user, and where `everyone`, every user but those
// of `except` (those the directory or file judges by entries of their own,
// who are counted one by one where they may).
struct Writers {
  std::vector<int64_t> users;
  bool everyone = false;
  std::vector<int64_t> except;  // sorted
  // A fact the rule needs could not be had (a group's members): whoever
  // they are cannot be judged.
  bool unknown = false;

  bool any() const { return everyone || unknown || !users.empty(); }
  // Adds `more` to these.
  void Add(const Writers& more);
};

// Who may add, remove or rename the entries of the directory `dir`: its
// owner (who may give themselves the right at any time); each named user
// and each member of a group entry whose rights, through the mask, let them
// write and search it; everyone where others may write and search it.
Writers DirectoryWriters(Accounts& accounts, const Permissions& dir);

// Who may rename or replace the entry owned by `entry_owner` that the walk
// took in `dir`: its DirectoryWriters, but in a sticky directory only the
// directory's owner and, where they may write the directory, the entry's
// owner.
Writers EntryWriters(Accounts& accounts, const Permissions& dir,
                     int64_t entry_owner);

// Whether users others than the superuser and the running user may change
// the entries of the directory `info` and `dir` describe (both read from
// one handle); on a system without numbered owners, what `info` says.
bool OthersMayChange(Accounts& accounts, const EntryInfo& info,
                     const Permissions& dir);

// Whether `who` may search every directory of `path`.
bool MayReach(const Credentials& who, const std::vector<Permissions>& path);

// Who may write the file `file` reached through the directories `path`:
// those who may open it for writing there, and its owner where they may
// reach it (who may give themselves the right); where others may write it,
// everyone who may reach it: those a directory of `path` lets search it
// where it lets others none, else everyone the file and the directories do
// not single out and refuse.
Writers FileWriters(Accounts& accounts, const Permissions& file,
                    const std::vector<Permissions>& path);

// True when each of `writers` may write the file `file` themselves: the
// kernel grants them write on it and search on every directory of `path`
// (everyone: every class of each grants it). False where that cannot be
// told (an account the database does not know, members it cannot list).
// On a system without numbered owners, true.
bool AllMayWrite(Accounts& accounts, const Writers& writers,
                 const Permissions& file, const std::vector<Permissions>& path);

}  // namespace nicktool

#endif  // NICKTOOL_FILES_WRITER_RULE_H_
