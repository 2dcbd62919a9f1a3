// SPDX-License-Identifier: MIT
// A POSIX access list as the tests give one to a file or directory: its
// entries, the kernel's binary form of the system.posix_acl_access
// attribute, and a short text for reports. Set directly on the attribute
// (no setfacl run per file), so a test can make thousands of layouts.
#ifndef NICKTOOL_TESTS_SUPPORT_ACCESS_LIST_ATTR_H_
#define NICKTOOL_TESTS_SUPPORT_ACCESS_LIST_ATTR_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nicktool::oracle {

// Permission bits of one entry.
inline constexpr unsigned kRead = 4, kWrite = 2, kSearch = 1;

// The entries of an access list. The owner's, the owning group's and
// others' entries are the mode's classes; `mask` limits every named entry
// and the owning group's. Named entries are (id, permissions), at most one
// per id.
struct PosixAcl {
  unsigned user_obj = 7;
  std::vector<std::pair<uint32_t, unsigned>> users;
  unsigned group_obj = 5;
  std::vector<std::pair<uint32_t, unsigned>> groups;
  unsigned mask = 7;
  unsigned other = 5;
};

// The permission bits (0777) of the mode the list stands for: the owner's
// entry, the mask, others' entry.
unsigned ModeBitsOf(const PosixAcl& list);

// The attribute's value: version 2, then the entries in the order the
// kernel wants them (ids ascending within each kind).
std::string EncodePosixAcl(const PosixAcl& list);

// Sets `list` on `path` (not following a symbolic link); false, with errno,
// when the system refuses it.
bool SetPosixAcl(const std::string& path, const PosixAcl& list);

// "rwx", "r-x", ... for permission bits.
std::string PermissionText(unsigned perms);

// The list as "u::rwx,u:nicktool-t3:r-x,g::r-x,m::rwx,o::r-x", names for ids.
std::string PosixAclText(const PosixAcl& list);

}  // namespace nicktool::oracle

#endif  // NICKTOOL_TESTS_SUPPORT_ACCESS_LIST_ATTR_H_
