// SPDX-License-Identifier: MIT
// The backup's access: the bits the walk lets it have, a new copy narrowed
// to them before its first byte, and the test an older backup must pass
// before the copy may go into it.
#include "guard/backup_access.h"

namespace nicktool {

namespace {

constexpr uint32_t kGroupBits = 0070;
constexpr uint32_t kOtherBits = 0007;

}  // namespace

uint32_t WidestBackupMode(const EntryInfo& user_info, Reach reach) {
  uint32_t mode = user_info.mode & 0777;
  if (!reach.group) mode &= ~kGroupBits;
  if (!reach.others) mode &= ~kOtherBits;
  return mode;
}

bool NarrowAccess(File& user_file, const EntryInfo& user_info, Reach reach,
                  File& copy) {
  const EntryInfo now = copy.Info();
  if (now.kind == EntryKind::kMissing) return false;
  uint32_t mode = WidestBackupMode(user_info, reach);
  // Only the superuser may give a file away; the copy otherwise stays the
  // running user's, who can read the user file anyway.
  if (now.owner != user_info.owner) (void)copy.SetOwner(user_info.owner);
  if (now.group != user_info.group && !copy.SetGroup(user_info.group)) {
    mode &= ~kGroupBits;
  }
  if (copy.CopyAccessListFrom(user_file) == AccessListCopy::kFailed) {
    mode &= 0700;
  }
  return mode == now.mode || copy.SetMode(mode);
}

bool NoWiderThanAllowed(File& user_file, const EntryInfo& user_info,
                        Reach reach, File& backup, const EntryInfo& there) {
  if ((there.mode & ~WidestBackupMode(user_info, reach) & 0777) != 0)
    return false;
  if (there.group != user_info.group && (there.mode & kGroupBits) != 0) {
    return false;
  }
  const AccessListMatch list = backup.MatchAccessList(user_file);
  return list == AccessListMatch::kNone || list == AccessListMatch::kSame;
}

}  // namespace nicktool
