// SPDX-License-Identifier: MIT
// The backup's access: the rights the walk lets it have, a new copy narrowed
// to them before its first byte, and the test an older backup must pass
// before the copy may go into it.
#include "guard/backup_access.h"

#include <algorithm>
#include <optional>

#include "files/writer_rule.h"

namespace nicktool {

namespace {

constexpr uint32_t kGroupBits = 0070;
constexpr uint32_t kOtherBits = 0007;

bool Within(uint32_t bits, uint32_t allowed) { return (bits & ~allowed) == 0; }

// What the owning group's members get from `p`, the mask applied.
uint32_t OwningGroupBits(const Permissions& p) {
  const uint32_t mask = p.mode >> 3 & 7;
  for (const AccessEntry& e : p.list) {
    if (e.tag == AccessTag::kOwningGroup) return e.perm & mask;
  }
  return mask;
}

}  // namespace

BackupAccess WidestBackupAccess(FileSystem& files, const FoundFile& user_file,
                                int64_t owner, int64_t group) {
  const Permissions& file = user_file.permissions;
  BackupAccess access;
  access.mode = file.mode & 0777;
  access.list = file.list;
  if (file.owner < 0) return access;  // no numbered owners
  Accounts accounts(files);
  const int64_t running = accounts.running_user();
  const std::vector<Permissions>& path = user_file.path;
  const auto reaches = [&](int64_t user) {
    if (user == 0 || user == running) return true;
    const std::optional<Credentials>& who = accounts.Of(user);
    return who && MayReach(*who, path);
  };
  const auto members_reach = [&](int64_t of) {
    const std::optional<std::vector<int64_t>>& members = accounts.MembersOf(of);
    return members && std::all_of(members->begin(), members->end(), reaches);
  };
  access.owner = reaches(file.owner);
  // The owning group's rights go to `group`'s members.
  const bool group_kept = group == file.group && members_reach(group);
  for (AccessEntry& e : access.list) {
    const bool kept = e.tag == AccessTag::kNamedUser     ? reaches(e.id)
                      : e.tag == AccessTag::kOwningGroup ? group_kept
                                                         : members_reach(e.id);
    if (!kept && e.perm != 0) {
      e.perm = 0;
      access.list_narrowed = true;
    }
  }
  if (file.list.empty() && !group_kept) access.mode &= ~kGroupBits;
  // Others are everyone the backup does not single out.
  Permissions backup = file;
  backup.owner = owner;
  backup.group = group;
  backup.list = access.list;
  const std::optional<std::vector<int64_t>> singled =
      SingledOut(accounts, backup);
  const bool others_reach =
      singled &&
      std::all_of(path.begin(), path.end(), [&](const Permissions& d) {
        return GrantsAllBut(accounts, d, kMaySearch, *singled);
      });
  if (!others_reach) access.mode &= ~kOtherBits;
  return access;
}

Status NarrowAccess(FileSystem& files, FoundFile& user_file, BackupFile& copy) {
  const EntryInfo now = copy.Info();
  if (now.kind == EntryKind::kMissing) {
    return now.error.value_or(IoError{.op = IoOp::kLookAt});
  }
  const Permissions& file = user_file.permissions;
  // Only the superuser may give a file away; the copy otherwise stays the
  // running user's, who can read the user file anyway.
  int64_t owner = now.owner;
  if (WidestBackupAccess(files, user_file, file.owner, file.group).owner &&
      now.owner != file.owner && copy.SetOwner(file.owner)) {
    owner = file.owner;
  }
  const int64_t group = now.group == file.group || copy.SetGroup(file.group)
                            ? file.group
                            : now.group;
  const BackupAccess access =
      WidestBackupAccess(files, user_file, owner, group);
  uint32_t mode = access.mode;
  // A list sets the bits too (its mask in the group bits), so they are set
  // again after one.
  bool list_set = false;
  if (access.list_narrowed) {
    list_set = copy.SetAccessList(access.list, mode).ok();
    if (!list_set) mode &= 0700;
  } else {
    // The user file's list as its system keeps it, read from the handle
    // held.
    const Result<StoredAccessList> stored =
        user_file.file->ReadStoredAccessList();
    const Result<AccessListCopy> copied =
        stored.ok() ? copy.CopyAccessList(*stored) : stored.error();
    list_set = copied == AccessListCopy::kCopied;
    if (!copied.ok()) mode &= 0700;
  }
  if (!list_set && mode == now.mode) return {};
  return copy.SetMode(mode);
}

bool NoWiderThanAllowed(FileSystem& files, FoundFile& user_file,
                        BackupFile& backup, const EntryInfo& there) {
  const Permissions& file = user_file.permissions;
  if (file.owner < 0) {  // no numbered owners: the list says it all
    const Result<StoredAccessList> stored =
        user_file.file->ReadStoredAccessList();
    if (!stored.ok()) return false;
    const Result<AccessListMatch> list = backup.MatchAccessList(*stored);
    return list == AccessListMatch::kNone || list == AccessListMatch::kSame;
  }
  const BackupAccess access =
      WidestBackupAccess(files, user_file, there.owner, there.group);
  if (!access.owner && there.owner == file.owner && file.owner != 0) {
    return false;
  }
  const Result<AccessListRead> list = backup.ReadAccessList();
  if (!list.ok()) return false;
  switch (list->state) {
    case AccessListRead::State::kRead:
      if (list->entries != access.list) return false;
      return Within(there.mode, access.mode);
    case AccessListRead::State::kNone:
      break;
  }
  Permissions widest = file;
  widest.mode = access.mode;
  widest.list = access.list;
  const uint32_t allowed = (access.mode & 0707) | OwningGroupBits(widest) << 3;
  return Within(there.mode & 0777, allowed);
}

}  // namespace nicktool
