// SPDX-License-Identifier: MIT
// Access lists written straight into the system.posix_acl_access attribute.
#include "support/access_list_attr.h"

#include <sys/xattr.h>

#include <algorithm>

#include "support/test_accounts.h"

namespace nicktool::oracle {

namespace {

// The kernel's tags (include/uapi/linux/posix_acl.h) and the id of the
// entries that have none.
constexpr unsigned kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04,
                   kGroup = 0x08, kMask = 0x10, kOther = 0x20;
constexpr uint32_t kNoId = 0xFFFFFFFF;

// `value` little-endian in `bytes` bytes, as the attribute stores it.
void PutLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// An entry takes eight bytes, tag and permissions two each and the id four, so kUser with
// permissions 5 and id 1000 becomes 02 00 05 00 E8 03 00 00.
void PutEntry(std::string& out, unsigned tag, unsigned perms, uint32_t id) {
  PutLittleEndian(out, tag, 2);
  PutLittleEndian(out, perms, 2);
  PutLittleEndian(out, id, 4);
}

// Works on its own copy, so the caller's list keeps its order. Pairs compare by id first.
std::vector<std::pair<uint32_t, unsigned>> Sorted(
    std::vector<std::pair<uint32_t, unsigned>> entries) {
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace

// The group bits come from the mask, not from group_obj: the default list (owner 7, group 5, mask
// 7, other 5) gives 0775.
unsigned ModeBitsOf(const PosixAcl& list) {
  return (list.user_obj << 6) | (list.mask << 3) | list.other;
}

std::string EncodePosixAcl(const PosixAcl& list) {
  std::string out;
  PutLittleEndian(out, 2, 4);
  PutEntry(out, kUserObj, list.user_obj, kNoId);
  for (const auto& [id, perms] : Sorted(list.users)) {
    PutEntry(out, kUser, perms, id);
  }
  PutEntry(out, kGroupObj, list.group_obj, kNoId);
  for (const auto& [id, perms] : Sorted(list.groups)) {
    PutEntry(out, kGroup, perms, id);
  }
  // The mask is written even with no named entries, so the value is 4 + 8 * (4 + named entries)
  // bytes long: 36 for a default list.
  PutEntry(out, kMask, list.mask, kNoId);
  PutEntry(out, kOther, list.other, kNoId);
  return out;
}

bool SetPosixAcl(const std::string& path, const PosixAcl& list) {
  const std::string value = EncodePosixAcl(list);
  // The value holds zero bytes, so its length is passed separately. Flags of 0 create the
  // attribute or replace one already there.
  return lsetxattr(path.c_str(), "system.posix_acl_access", value.data(),
                   value.size(), 0) == 0;
}

std::string PermissionText(unsigned perms) {
  std::string text = "---";
  if (perms & kRead) text[0] = 'r';
  if (perms & kWrite) text[1] = 'w';
  if (perms & kSearch) text[2] = 'x';
  return text;
}

// Permissions are shown as stored, not cut down by the mask, in the order EncodePosixAcl writes
// them.
std::string PosixAclText(const PosixAcl& list) {
  std::string text = "u::" + PermissionText(list.user_obj);
  for (const auto& [id, perms] : Sorted(list.users)) {
    text += ",u:" + UserName(id) + ":" + PermissionText(perms);
  }
  text += ",g::" + PermissionText(list.group_obj);
  for (const auto& [id, perms] : Sorted(list.groups)) {
    text += ",g:" + GroupName(id) + ":" + PermissionText(perms);
  }
  text += ",m::" + PermissionText(list.mask);
  text += ",o::" + PermissionText(list.other);
  return text;
}

}  // namespace nicktool::oracle
