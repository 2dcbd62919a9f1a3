// SPDX-License-Identifier: MIT
// The mount rule of the writing options: they never look into a FUSE file
// system that another user mounted (its server could answer anything, or
// never answer at all), judged from the mount facts of each handle before
// anything else is asked through it.
#ifndef NICKTOOL_FILES_MOUNT_RULE_H_
#define NICKTOOL_FILES_MOUNT_RULE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/system.h"

namespace nicktool {

// Whether the writing options may look at what lies on `mount` (stat it,
// read it, look names up in it) for a run of `running_user`: not where it
// is a FUSE mount that a user other than the superuser and `running_user`
// mounted. Where the mount table could not be read (no /proc), only where
// it is the mount of `from`, the directory it was reached from (nullptr for
// the start directory or a parent, which nothing is compared with). Where
// the system has no such mounts, always.
bool MayLookInto(const MountFacts& mount, const MountFacts* from,
                 int64_t running_user);

// The entry `name` in `directory` (a link itself, not followed), opened for
// a later look at a name beside the user file, its mount judged by
// MayLookInto before anything else is asked of it: `kept_out` where it lies
// on a mount kept out (then `entry` is null); a null `entry` alone where
// there is no such name or it cannot be opened, `error` saying why.
struct LookedAt {
  std::unique_ptr<Entry> entry;
  bool kept_out = false;
  std::optional<IoError> error = std::nullopt;
};
LookedAt OpenWithin(Directory& directory, std::string_view name,
                    int64_t running_user);

// What the name `name` in `directory` is (a link itself, not followed), for
// a later look at a name beside the user file: its entry opened, and its
// mount judged by MayLookInto, before anything else is asked of it.
// Nothing where it lies on a mount kept out; kMissing, with the error,
// where there is no such name or it cannot be looked at.
std::optional<EntryInfo> LookWithin(Directory& directory, std::string_view name,
                                    int64_t running_user);

}  // namespace nicktool

#endif  // NICKTOOL_FILES_MOUNT_RULE_H_
