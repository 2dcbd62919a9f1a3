// SPDX-License-Identifier: MIT
// POSIX access lists as Linux keeps them (the system.posix_acl_access
// attribute): read from a descriptor held, an O_PATH one included, decoded
// into the seam's entries, and written back in one step.
#ifndef NICKTOOL_PLATFORM_POSIX_POSIX_ACCESS_LIST_H_
#define NICKTOOL_PLATFORM_POSIX_POSIX_ACCESS_LIST_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backup_file.h"
#include "platform/file.h"

namespace nicktool {

// The entries of the attribute's bytes `data` (`size` of them) that add to
// the permission bits, in the stored order; an error (EINVAL) when they
// are not a list of the kernel's form (header version 2, then entries of
// tag, permissions and number, little-endian). Pure.
Result<AccessListRead> DecodeAccessList(const char* data, size_t size);

// The attribute's bytes for a list of `entries` on a file of the permission
// bits `mode`: the owner's entry, the named users', the owning group's, the
// named groups', the mask and others', sorted as the kernel wants them.
// Without an owning group's entry among `entries`, the group bits of `mode`
// stand for it. Pure.
std::string EncodeAccessList(const std::vector<AccessEntry>& entries,
                             uint32_t mode);

// The access list of the file or directory `fd` holds, read with
// fgetxattr, or, where `fd` is held only as a place (O_PATH, which
// fgetxattr refuses), through /proc/self/fd/N, which names the inode held
// and looks no name up. The error where neither works, or where the list
// is there and cannot be read as a POSIX one (an NFSv4 list: EOPNOTSUPP).
Result<AccessListRead> ReadAccessListOf(int fd);

// The attribute's bytes of the file `fd` holds, read with fgetxattr (not
// through an O_PATH descriptor); none where it has none. The error where
// they cannot be read, or where the file has an NFSv4 list, which cannot be
// carried over to a POSIX one (EOPNOTSUPP).
Result<StoredAccessList> ReadStoredAccessListOf(int fd);

// Gives the file `fd` the attribute's bytes `source` as they are (kernel
// and file system check them), or where `source` is empty takes off any
// list it has (a new file may have inherited its directory's default list).
// Fails when refused.
Result<AccessListCopy> WriteStoredAccessListOf(int fd,
                                               const StoredAccessList& source);

// Gives the file `fd` the list `entries` with the bits `mode` (none:
// any list removed and the bits set). Fails when refused.
Status WriteAccessListOf(int fd, const std::vector<AccessEntry>& entries,
                         uint32_t mode);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_ACCESS_LIST_H_
