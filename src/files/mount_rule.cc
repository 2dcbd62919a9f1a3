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

LookedAt OpenWithin(Directory& directory, std::string_view name,
                    int64_t running_user) {
  LookedAt looked{directory.OpenEntry(name)};
  if (!looked.entry) return looked;
  const MountFacts from = directory.Mount();
  if (!MayLookInto(looked.entry->Mount(), &from, running_user)) {
    looked.entry.reset();
    looked.kept_out = true;
  }
  return looked;
}

std::optional<EntryInfo> LookWithin(Directory& directory, std::string_view name,
                                    int64_t running_user) {
  const LookedAt looked = OpenWithin(directory, name, running_user);
  if (looked.kept_out) return std::nullopt;
  return looked.entry ? looked.entry->Info() : EntryInfo{};
}

}  // namespace nicktool
