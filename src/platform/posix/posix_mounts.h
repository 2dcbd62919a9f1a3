// SPDX-License-Identifier: MIT
// Which mount a descriptor lies on, and whether a user's FUSE server serves
// it, read from /proc without asking the file system anything: the
// descriptor's mount id from /proc/self/fdinfo (statx's stx_mnt_id reads 0
// under qemu-user 7.2), then that mount's line of /proc/self/mountinfo.
#ifndef NICKTOOL_PLATFORM_POSIX_POSIX_MOUNTS_H_
#define NICKTOOL_PLATFORM_POSIX_POSIX_MOUNTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/directory.h"

namespace nicktool {

// The mount id in the text of /proc/self/fdinfo/N (its "mnt_id:" line);
// nothing where there is none. Pure.
std::optional<uint64_t> MountIdInFdInfo(std::string_view fdinfo);

// One line of /proc/self/mountinfo, the fields the mount rule reads.
struct MountLine {
  uint64_t id = 0;
  std::string point = {};    // the mount point, its escapes (\040) undone
  std::string type = {};     // the file system type ("fuse.sshfs", say)
  std::string options = {};  // the super block's options
};

// The line of the mount `id` in the text of /proc/self/mountinfo; nothing
// where there is none, or it does not have the fields of mountinfo(5)
// (the optional fields, however many, end at a lone "-"). Pure.
std::optional<MountLine> MountLineOf(std::string_view mountinfo, uint64_t id);

// For a FUSE file system (type fuse or fuseblk, with a subtype or not), the
// user who mounted it: the last user_id= of its options, which the kernel
// writes after any other, or -1 where there is none. Nothing for any other
// type. Pure.
std::optional<int64_t> FuseMounterOf(const MountLine& line);

// The mount the descriptor `fd` (O_PATH or not) lies on. Where /proc cannot
// be read, its mount id as statx gives it without a sync (AT_STATX_DONT_SYNC,
// which a FUSE file system answers from what it holds), or where statx
// names no mount, its device, marked so that it equals no mount id.
MountFacts MountFactsOf(int fd);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_MOUNTS_H_
