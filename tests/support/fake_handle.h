// SPDX-License-Identifier: MIT
// The fake system's open file: read and written by identity, so that a
// name replaced under a handle leaves the handle on the old file; each call
// one operation of the fake's log, answered as the fake decides. The
// backup's handle (fake_backup_handle.cc) adds what only the file a backup
// writes is given.
#ifndef NICKTOOL_TESTS_SUPPORT_FAKE_HANDLE_H_
#define NICKTOOL_TESTS_SUPPORT_FAKE_HANDLE_H_

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "support/fake_access_list.h"
#include "support/fake_file_system.h"

namespace nicktool {

// The tag of the fake's CopySource: its number is a file's identity.
inline constexpr char kFakeCopySource = 0;

class FakeHandle : public virtual File {
 public:
  // Writes through a handle that `records` them are kept in `writes`.
  FakeHandle(FakeFileSystem& system, std::string name, uint64_t id,
             OpenMode mode, bool records = false)
      : system_(system),
        name_(std::move(name)),
        id_(id),
        mode_(mode),
        records_(records) {
    ++system_.open_handles;
    ++system_.open_files[id_];
  }
  ~FakeHandle() override {
    Closed();
    Unlock();
  }

  Result<int64_t> ReadAt(int64_t offset, char* buf, int64_t n) override {
    const Answer answer = Ask(
        {.kind = OpKind::kRead, .name = name_, .offset = offset, .length = n});
    if (answer == Answer::kWaits && open_) {
      IoError waited = system_.WaitForTermination();
      waited.offset = offset;
      return waited;
    }
    if (answer != Answer::kMade) return Failure(IoOp::kRead, answer, offset);
    const std::string* data = system_.DataOf(id_);
    if (data == nullptr) return Failure(IoOp::kRead, Answer::kFailed, offset);
    const auto size = static_cast<int64_t>(data->size());
    const int64_t got = std::clamp<int64_t>(size - offset, 0, n);
    std::copy_n(data->data() + std::min(offset, size), got, buf);
    return got;
  }

  Status WriteAt(int64_t offset, const char* bytes, int64_t n) override {
    const Answer answer = Ask(
        {.kind = OpKind::kWrite, .name = name_, .offset = offset, .length = n});
    const bool cut = answer == Answer::kShort;
    if (answer != Answer::kMade && !cut) {
      return Failure(IoOp::kWrite, answer, offset);
    }
    if (mode_ == OpenMode::kReadOnly) {
      return IoError{.op = IoOp::kWrite, .code = EBADF, .offset = offset};
    }
    const int64_t put = cut ? n / 2 : n;
    system_.PutData(id_, offset,
                    std::string_view(bytes, static_cast<size_t>(put)));
    system_.Wrote(id_, offset, std::string(bytes, put));
    if (records_) {
      system_.writes.push_back({name_, offset, std::string(bytes, put),
                                static_cast<int64_t>(system_.log.size())});
    }
    if (cut) return Failure(IoOp::kWrite, answer, offset + put);
    return {};
  }

  Result<int64_t> Size() override {
    if (const Answer answer = Ask({.kind = OpKind::kSize, .name = name_});
        answer != Answer::kMade) {
      return Failure(IoOp::kSize, answer);
    }
    return static_cast<int64_t>(system_.DataOf(id_)->size());
  }

  Status Truncate(int64_t length) override {
    const Answer answer =
        Ask({.kind = OpKind::kTruncate, .name = name_, .length = length});
    if (answer != Answer::kMade) return Failure(IoOp::kTruncate, answer);
    if (mode_ == OpenMode::kReadOnly) {
      return IoError{.op = IoOp::kTruncate, .code = EBADF};
    }
    std::string data = *system_.DataOf(id_);
    data.resize(static_cast<size_t>(length), '\0');
    system_.SetData(id_, data);
    system_.Truncated(id_, length);
    return {};
  }

  Status Sync() override {
    if (const Answer answer = Ask({.kind = OpKind::kSync, .name = name_});
        answer != Answer::kMade) {
      return Failure(IoOp::kSync, answer);
    }
    system_.FileSynced(id_);
    return {};
  }

  EntryInfo Info() override {
    if (const Answer answer = Ask({.kind = OpKind::kInfo, .name = name_});
        answer != Answer::kMade) {
      return MissingEntry(Failure(IoOp::kLookAt, answer));
    }
    return InfoOf();
  }

  Status LockForEditing() override {
    const Answer answer = Ask({.kind = OpKind::kLock, .name = name_});
    if (answer == Answer::kRefused && open_) return HeldByAnother();
    if (answer != Answer::kMade) return Failure(IoOp::kLock, answer);
    // One handle holds it until it closes; every other is refused.
    const File*& holder = system_.editing_locks[id_];
    if (holder != nullptr && holder != this) return HeldByAnother();
    holder = this;
    return {};
  }

  Result<AccessListRead> ReadAccessList() override {
    if (const Answer answer = Ask({.kind = OpKind::kReadAcl, .name = name_});
        answer != Answer::kMade) {
      return Failure(IoOp::kReadAccessList, answer);
    }
    return FakeAccessList(ListOf(id_), InfoOf().mode);
  }

  // The list's text after its mask, one digit.
  Result<StoredAccessList> ReadStoredAccessList() override {
    if (const Answer answer = Ask({.kind = OpKind::kReadAcl, .name = name_});
        answer != Answer::kMade) {
      return Failure(IoOp::kReadAccessList, answer);
    }
    const std::string list = ListOf(id_);
    if (list.empty()) return StoredAccessList{};
    return StoredAccessList{std::to_string(InfoOf().mode >> 3 & 7) + list};
  }

  Status SyncFileSystem() override {
    if (const Answer answer = Ask({.kind = OpKind::kSyncFs, .name = name_});
        answer != Answer::kMade) {
      return Failure(IoOp::kSyncFileSystem, answer);
    }
    const std::vector<FakeFileSystem::FakeFile*> names = system_.EntriesOf(id_);
    system_.FileSystemSynced(names.empty() ? 1 : names.front()->volume);
    return {};
  }

  CopySource AsCopySource() const override {
    return {.system = &kFakeCopySource, .number = static_cast<int64_t>(id_)};
  }

  Status Close() override {
    const Answer answer = system_.Step({.kind = OpKind::kClose, .name = name_});
    Status closed;
    if (answer != Answer::kMade) closed = Failure(IoOp::kClose, answer);
    Closed();
    Unlock();
    return closed;
  }

 protected:
  // Counts the operation and says how it is answered: kFailed on a closed
  // handle.
  Answer Ask(Op op) {
    const Answer answer = system_.Step(std::move(op));
    return open_ ? answer : Answer::kFailed;
  }
  // The error of the operation just asked, answered `answer`, at `offset`:
  // `code` where the test chose none (EBADF on a closed handle).
  IoError Failure(IoOp op, Answer answer, int64_t offset = -1,
                  int64_t code = 0) const {
    IoError error = system_.Failure(op, answer, {}, open_ ? code : EBADF);
    error.offset = offset;
    return error;
  }
  // Another run holds the editing lock.
  IoError HeldByAnother() const {
    IoError error = Failure(IoOp::kLock, Answer::kRefused, -1, EWOULDBLOCK);
    error.fault = IoFault::kHeldByAnother;
    return error;
  }

  void Closed() {
    if (!open_) return;
    --system_.open_handles;
    if (--system_.open_files[id_] == 0) system_.open_files.erase(id_);
    open_ = false;
  }

  void Unlock() {
    if (auto it = system_.editing_locks.find(id_);
        it != system_.editing_locks.end() && it->second == this) {
      system_.editing_locks.erase(it);
    }
  }

  std::string ListOf(uint64_t id) {
    std::string list;
    for (FakeFileSystem::FakeFile* f : system_.EntriesOf(id))
      list = f->access_list;
    return list;
  }

  EntryInfo InfoOf() {
    std::vector<FakeFileSystem::FakeFile*> names = system_.EntriesOf(id_);
    EntryInfo info;
    info.kind = EntryKind::kRegular;
    info.id = {names.empty() ? 1 : names.front()->volume, id_};
    StoredFileFacts(system_, id_, &info);
    return info;
  }

  FakeFileSystem& system_;
  std::string name_;
  uint64_t id_;
  OpenMode mode_;
  bool records_;
  bool open_ = true;
};

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_FAKE_HANDLE_H_
