// SPDX-License-Identifier: MIT
// The mount rule, and the later looks at a name that keep to it.
#include "files/mount_rule.h"

#include <memory>

namespace nicktool {

bool MayLookInto(const MountFacts& mount, const MountFacts* from,
                 int64_t running_user) {
  switch (mount.table) {
    case MountTable::kNoUserMounts:
      return true;
    case MountTable::kRead:
      return !mount.fuse_mounter || *mount.fuse_mounter == 0 ||
             *mount.fuse_mounter == running_user;
    case MountTable::kUnreadable:
      break;
  }
  return from == nullptr || (mount.id != 0 && mount.id == from->id);
}

std::optional<EntryInfo> LookWithin(Directory& directory, std::string_view name,
                                    int64_t running_user) {
  const std::unique_ptr<Entry> entry = directory.OpenEntry(name);
  if (!entry) return EntryInfo{};
  const MountFacts from = directory.Mount();
  if (!MayLookInto(entry->Mount(), &from, running_user)) return std::nullopt;
  return entry->Info();
}

}  // namespace nicktool
