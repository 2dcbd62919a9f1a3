// SPDX-License-Identifier: MIT
// The access-list attribute's binary form, and its reads and writes through
// descriptors.
#include "platform/posix/posix_access_list.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace nicktool {

namespace {

// The attribute Linux keeps a file's POSIX access list in, and the one an
// NFSv4 mount shows its own lists in (which cannot be read as POSIX ones).
constexpr char kAccessListAttribute[] = "system.posix_acl_access";
constexpr char kNfs4AccessListAttribute[] = "system.nfs4_acl";

// The attribute is a 4-byte version, then entries of 8 bytes each: tag (2), permissions (2) and id
// (4), lowest byte first. Three entries take 4 + 3 * 8 = 28 bytes.
constexpr uint32_t kVersion = 2;
constexpr size_t kHeader = 4;
constexpr size_t kEntry = 8;

// The kernel's tags.
constexpr uint16_t kUserObj = 0x01;
constexpr uint16_t kUser = 0x02;
constexpr uint16_t kGroupObj = 0x04;
constexpr uint16_t kGroup = 0x08;
constexpr uint16_t kMask = 0x10;
constexpr uint16_t kOther = 0x20;
// The number stored in an entry that names no one.
constexpr uint32_t kNoId = 0xFFFFFFFFu;

// Builds the number from the last byte down, so the host's byte order does not matter: bytes 02 01
// give 0x0102, or 258. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended
// over the higher bits. `bytes` is at most 4.
uint32_t Little(const char* at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(at[i]);
  }
  return value;
}

void PutLittle(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out->push_back(static_cast<char>(value >> (8 * i) & 0xFF));
  }
}

IoError Unreadable(int code) {
  return IoError{.op = IoOp::kReadAccessList, .code = code};
}

// One raw entry, for sorting before it is written.
struct Raw {
  uint16_t tag;
  uint16_t perm;
  uint32_t id;
};

}  // namespace

// The size is tested before the version is read, so a short buffer is never read past its end. A
// size of 28 passes; 30 fails, since 26 is no multiple of 8. One unknown tag rejects the whole
// list.
Result<AccessListRead> DecodeAccessList(const char* data, size_t size) {
  if (size < kHeader || (size - kHeader) % kEntry != 0 ||
      Little(data, 4) != kVersion) {
    return Unreadable(EINVAL);
  }
  AccessListRead read;
  read.state = AccessListRead::State::kRead;
  for (size_t at = kHeader; at < size; at += kEntry) {
    const uint16_t tag = static_cast<uint16_t>(Little(data + at, 2));
    const uint32_t perm = Little(data + at + 2, 2) & 07;
    const uint32_t id = Little(data + at + 4, 4);
    switch (tag) {
      case kUser:
        read.entries.push_back({AccessTag::kNamedUser, perm, id});
        break;
      case kGroupObj:
        read.entries.push_back({AccessTag::kOwningGroup, perm, -1});
        break;
      case kGroup:
        read.entries.push_back({AccessTag::kNamedGroup, perm, id});
        break;
      // The mask is dropped without being applied: named entries keep the permissions stored for
      // them, even those the mask would withhold.
      case kUserObj:
      case kMask:
      case kOther:
        break;  // the permission bits hold these
      default:
        return Unreadable(EINVAL);
    }
  }
  return read;
}

// The group digit of `mode` becomes the mask, and also the owning group's entry when `entries` has
// none. With mode 0640 and one named user 1000 holding 6, the list is owner 6, user 1000 6, group
// 4, mask 4, others 0: five entries, 44 bytes.
std::string EncodeAccessList(const std::vector<AccessEntry>& entries,
                             uint32_t mode) {
  std::vector<Raw> raw;
  bool owning_group = false;
  for (const AccessEntry& e : entries) {
    const uint16_t perm = static_cast<uint16_t>(e.perm & 07);
    switch (e.tag) {
      case AccessTag::kNamedUser:
        raw.push_back({kUser, perm, static_cast<uint32_t>(e.id)});
        break;
      case AccessTag::kOwningGroup:
        raw.push_back({kGroupObj, perm, kNoId});
        owning_group = true;
        break;
      case AccessTag::kNamedGroup:
        raw.push_back({kGroup, perm, static_cast<uint32_t>(e.id)});
        break;
    }
  }
  if (!owning_group) {
    raw.push_back({kGroupObj, static_cast<uint16_t>(mode >> 3 & 07), kNoId});
  }
  raw.push_back({kUserObj, static_cast<uint16_t>(mode >> 6 & 07), kNoId});
  raw.push_back({kMask, static_cast<uint16_t>(mode >> 3 & 07), kNoId});
  raw.push_back({kOther, static_cast<uint16_t>(mode & 07), kNoId});
  // The kernel takes entries only in the order owner, named users, owning group, named groups,
  // mask, others, which is the numeric order of the tags. Sorting by id as well makes the bytes
  // independent of the caller's order.
  std::sort(raw.begin(), raw.end(), [](const Raw& a, const Raw& b) {
    return a.tag != b.tag ? a.tag < b.tag : a.id < b.id;
  });
  std::string out;
  PutLittle(&out, kVersion, 4);
  for (const Raw& r : raw) {
    PutLittle(&out, r.tag, 2);
    PutLittle(&out, r.perm, 2);
    PutLittle(&out, r.id, 4);
  }
  return out;
}

Result<AccessListRead> ReadAccessListOf(int fd) {
  // A list is a few entries of 8 bytes; this holds hundreds.
  char list[4096];
  ssize_t size = fgetxattr(fd, kAccessListAttribute, list, sizeof list);
  // A descriptor opened with O_PATH answers fgetxattr with EBADF. Its entry under /proc/self/fd
  // still leads to the same file, so the call that takes a path can read the attribute there.
  const bool place_only = size < 0 && errno == EBADF;
  const std::string held = "/proc/self/fd/" + std::to_string(fd);
  if (place_only) {
    size = getxattr(held.c_str(), kAccessListAttribute, list, sizeof list);
  }
  if (size >= 0) return DecodeAccessList(list, static_cast<size_t>(size));
  if (errno != ENODATA && errno != ENOTSUP) return Unreadable(errno);
  // A size of 0 asks only for the attribute's length. If it exists, the file has a list that
  // cannot be expressed here, which must be an error and not pass for having no list.
  const ssize_t nfs4 =
      place_only ? getxattr(held.c_str(), kNfs4AccessListAttribute, nullptr, 0)
                 : fgetxattr(fd, kNfs4AccessListAttribute, nullptr, 0);
  if (nfs4 >= 0) return Unreadable(EOPNOTSUPP);
  return AccessListRead{};
}

// Keeps the bytes undecoded, so that a copy carries the mask and every other entry exactly. There
// is no detour through /proc here: an O_PATH descriptor fails with EBADF.
Result<StoredAccessList> ReadStoredAccessListOf(int fd) {
  // A list is a few entries of 8 bytes; this holds hundreds.
  char list[4096];
  const ssize_t size = fgetxattr(fd, kAccessListAttribute, list, sizeof list);
  if (size >= 0) {
    return StoredAccessList{std::string(list, static_cast<size_t>(size))};
  }
  if (errno != ENODATA && errno != ENOTSUP) return Unreadable(errno);
  if (fgetxattr(fd, kNfs4AccessListAttribute, nullptr, 0) >= 0) {
    return Unreadable(EOPNOTSUPP);
  }
  return StoredAccessList{};
}

Result<AccessListCopy> WriteStoredAccessListOf(int fd,
                                               const StoredAccessList& source) {
  const auto failed = [](int code) {
    return IoError{.op = IoOp::kCopyAccessList, .code = code};
  };
  // Empty bytes mean the source has no list, so the target must lose its own. Looking first lets a
  // target without one, or on a file system without lists, answer kNone with no removal tried.
  if (source.bytes.empty()) {
    if (fgetxattr(fd, kAccessListAttribute, nullptr, 0) < 0) {
      if (errno == ENODATA || errno == ENOTSUP) return AccessListCopy::kNone;
      return failed(errno);
    }
    // ENODATA here means the list went away after the look above, which is the state wanted.
    if (fremovexattr(fd, kAccessListAttribute) != 0 && errno != ENODATA) {
      return failed(errno);
    }
    return AccessListCopy::kNone;
  }
  if (fsetxattr(fd, kAccessListAttribute, source.bytes.data(),
                source.bytes.size(), 0) != 0) {
    return failed(errno);
  }
  return AccessListCopy::kCopied;
}

Status WriteAccessListOf(int fd, const std::vector<AccessEntry>& entries,
                         uint32_t mode) {
  // Reads errno when called, so it must directly follow the call that failed.
  const auto refused = [] {
    return IoError{.op = IoOp::kSetAccessList, .code = errno};
  };
  if (entries.empty()) {
    // The list goes before the mode is set: while a list with a mask exists, chmod's group digit
    // changes the mask, not the owning group's entry.
    if (fremovexattr(fd, kAccessListAttribute) != 0 && errno != ENODATA &&
        errno != ENOTSUP) {
      return refused();
    }
    if (fchmod(fd, static_cast<mode_t>(mode & 0777)) != 0) return refused();
    return {};
  }
  const std::string list = EncodeAccessList(entries, mode);
  // The kernel sets the permission bits from the list's owner, mask and
  // others entries in the same step.
  if (fsetxattr(fd, kAccessListAttribute, list.data(), list.size(), 0) != 0) {
    return refused();
  }
  return {};
}

}  // namespace nicktool
