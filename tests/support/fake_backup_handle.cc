// SPDX-License-Identifier: MIT
// The fake system's handle on a file a backup writes: the plain one
// (fake_handle.h) that also sets owners, modes and access lists, reserves
// space and copies from another of the fake's files.
#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "platform/backup_file.h"
#include "support/fake_files.h"
#include "support/fake_handle.h"

namespace nicktool {

namespace {

// A file the backup writes: the fake's file handle, with what only such a
// file is given.
class FakeBackupHandle final : public FakeHandle, public BackupFile {
 public:
  // The handle is opened for reading and writing whatever the file's mode says, as the file is the
  // backup's own new one.
  FakeBackupHandle(FakeFileSystem& system, std::string name, uint64_t id,
                   bool records)
      : FakeHandle(system, std::move(name), id, OpenMode::kReadWrite, records) {
  }

  Status SetOwner(int64_t owner) override {
    if (const Answer answer = Ask({.kind = OpKind::kOwner, .name = name_});
        answer != Answer::kMade) {
      return Failure(IoOp::kSetOwner, answer);
    }
    // Only the superuser may give a file away.
    if (system_.current_user != 0 && owner != system_.current_user) {
      return IoError{.op = IoOp::kSetOwner, .code = EPERM};
    }
    for (FakeFileSystem::FakeFile* f : system_.EntriesOf(id_)) f->owner = owner;
    return {};
  }

  // Makes no ownership check of its own, unlike SetOwner and SetMode: a test that wants a group
  // refused has to stage an answer for kGroup.
  Status SetGroup(int64_t group) override {
    if (const Answer answer = Ask({.kind = OpKind::kGroup, .name = name_});
        answer != Answer::kMade) {
      return Failure(IoOp::kSetGroup, answer);
    }
    for (FakeFileSystem::FakeFile* f : system_.EntriesOf(id_)) f->group = group;
    return {};
  }

  Status SetMode(uint32_t mode) override {
    if (const Answer answer = Ask({.kind = OpKind::kMode, .name = name_});
        answer != Answer::kMade) {
      return Failure(IoOp::kSetMode, answer);
    }
    // Ownership is checked against the entry as it stands now, so once the superuser has given a
    // file away it can still set the mode, while another user gets EPERM for a file it does not
    // own. The mode is stored whole, where SetAccessList keeps just the permission bits.
    for (FakeFileSystem::FakeFile* f : system_.EntriesOf(id_)) {
      if (f->owner != system_.current_user && system_.current_user != 0) {
        return IoError{.op = IoOp::kSetMode, .code = EPERM};
      }
      f->mode = mode;
    }
    return {};
  }

  // The source's text and its mask, as ReadStoredAccessList gives them.
  Result<AccessListCopy> CopyAccessList(
      const StoredAccessList& source) override {
    const Answer answer = Ask({.kind = OpKind::kCopyAcl, .name = name_});
    // A refusal on an open handle is let through here, because it matters only if the source has a
    // list: a source without one still succeeds with kNone on a volume that refuses lists. A
    // refusal on a closed handle fails at once.
    if (answer != Answer::kMade && (answer != Answer::kRefused || !open_)) {
      return Failure(IoOp::kCopyAccessList, answer);
    }
    // The first byte is the mask as an octal digit and the rest is the list's text. From
    // "5user:2001:rw-" the list is "user:2001:rw-" and the mask 5 << 3, that is 050; a file of
    // mode 0640 then becomes 0650. Empty bytes mean no list.
    const std::string& bytes = source.bytes;
    // A first byte outside 0 to 7 would give a mask that spills out of the three group bits, so it
    // fails before any entry is changed.
    if (!bytes.empty() && (bytes[0] < '0' || bytes[0] > '7')) {
      return Failure(IoOp::kCopyAccessList, Answer::kFailed, -1, EINVAL);
    }
    const std::string list = bytes.empty() ? "" : bytes.substr(1);
    const unsigned mask = bytes.empty() ? 0 : (bytes[0] - '0') << 3;
    // A volume that keeps no lists takes none.
    if (!list.empty() && answer == Answer::kRefused) {
      return Failure(IoOp::kCopyAccessList, answer, -1, EOPNOTSUPP);
    }
    // An empty list is stored too: it clears a list the file had, and the mode then stays as it
    // was.
    for (FakeFileSystem::FakeFile* f : system_.EntriesOf(id_)) {
      f->access_list = list;
      // A list comes with its mask, which the group bits hold.
      if (!list.empty()) f->mode = (f->mode & ~070u) | mask;
    }
    return list.empty() ? AccessListCopy::kNone : AccessListCopy::kCopied;
  }

  Status SetAccessList(const std::vector<AccessEntry>& entries,
                       uint32_t mode) override {
    if (const Answer answer = Ask({.kind = OpKind::kSetAcl, .name = name_});
        answer != Answer::kMade) {
      return Failure(IoOp::kSetAccessList, answer);
    }
    for (FakeFileSystem::FakeFile* f : system_.EntriesOf(id_)) {
      if (f->owner != system_.current_user && system_.current_user != 0) {
        return IoError{.op = IoOp::kSetAccessList, .code = EPERM};
      }
      f->access_list = FakeAccessListText(entries);
      // The whole mode is replaced, not just the group bits, and the set-id and sticky bits are
      // dropped: 04750 is stored as 0750.
      f->mode = mode & 0777;
    }
    return {};
  }

  // The lists' entries compared, not their masks.
  Result<AccessListMatch> MatchAccessList(
      const StoredAccessList& source) override {
    if (const Answer answer = Ask({.kind = OpKind::kMatchAcl, .name = name_});
        answer != Answer::kMade) {
      return Failure(IoOp::kReadAccessList, answer);
    }
    // This file having no list is decided first, so the answer is kNone even where the source has
    // one. Otherwise the texts are compared as they stand, so the same entries in another order
    // count as kOther. The source's first byte, its mask, is skipped, and the check for empty
    // bytes keeps substr(1) within the string.
    const std::string mine = ListOf(id_);
    if (mine.empty()) return AccessListMatch::kNone;
    return !source.bytes.empty() && mine == source.bytes.substr(1)
               ? AccessListMatch::kSame
               : AccessListMatch::kOther;
  }

  Status Reserve(int64_t length) override {
    if (const Answer answer =
            Ask({.kind = OpKind::kReserve, .name = name_, .length = length});
        answer != Answer::kMade) {
      return Failure(IoOp::kReserve, answer);
    }
    // The staged answer comes first, then the kind of volume. A reservation that succeeds changes
    // nothing in the file: its data and length stay as they are. kNotOffered carries its own
    // fault, so that a caller can tell it from a full disk (ENOSPC).
    switch (system_.reservation) {
      case Reservation::kReserved:
        break;
      case Reservation::kNotOffered:
        return IoError{.op = IoOp::kReserve,
                       .fault = IoFault::kNotOffered,
                       .code = EOPNOTSUPP};
      case Reservation::kRefused:
        return IoError{.op = IoOp::kReserve, .code = ENOSPC};
    }
    return {};
  }

  // Only from another of the fake's files.
  Result<int64_t> CopyRangeFrom(File& source, int64_t offset,
                                int64_t n) override {
    const CopySource from = source.AsCopySource();
    // Checked before Ask, so a copy that is not offered is not logged as an operation and takes no
    // step number. It also guards the cast below: the source's number is a file's id only where
    // its system is the fake's own.
    if (!system_.copy_offered || from.system != &kFakeCopySource) {
      return IoError{.op = IoOp::kCopy,
                     .fault = IoFault::kNotOffered,
                     .code = EXDEV,
                     .offset = offset};
    }
    if (const Answer answer = Ask({.kind = OpKind::kCopyRange,
                                   .name = name_,
                                   .offset = offset,
                                   .length = n});
        answer != Answer::kMade) {
      return Failure(IoOp::kCopy, answer, offset);
    }
    const std::string* in_data =
        system_.DataOf(static_cast<uint64_t>(from.number));
    if (in_data == nullptr)
      return Failure(IoOp::kCopy, Answer::kFailed, offset);
    const std::string& in = *in_data;
    // At or past the end there is nothing to copy, and 0 tells the caller so. This must come
    // before substr, which throws for an offset beyond the end.
    if (offset >= static_cast<int64_t>(in.size())) return int64_t{0};
    // The limit makes copies come up short, so callers have to go on from the count returned. With
    // 10 bytes, offset 3, n 6 and a limit of 4, bytes 3 to 6 are copied and 4 is returned; from
    // offset 8 just the last 2 are.
    if (system_.copy_piece_limit > 0) {
      n = std::min(n, system_.copy_piece_limit);
    }
    const std::string piece =
        in.substr(static_cast<size_t>(offset), static_cast<size_t>(n));
    // The bytes go to the same offset they were read from. PutData changes the file as the run
    // sees it, and Wrote then tells the disk, which a crash is worked out from; without it the
    // copied bytes would be unknown there.
    system_.PutData(id_, offset, piece);
    system_.Wrote(id_, offset, piece);
    return static_cast<int64_t>(piece.size());
  }
};

}  // namespace

std::unique_ptr<BackupFile> MakeFakeBackupHandle(FakeFileSystem& system,
                                                 std::string name, uint64_t id,
                                                 bool records) {
  return std::make_unique<FakeBackupHandle>(system, std::move(name), id,
                                            records);
}

}  // namespace nicktool
