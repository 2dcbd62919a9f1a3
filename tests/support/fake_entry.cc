// SPDX-License-Identifier: MIT
// The fake system's entry handles: an entry held as it was when opened (a
// link keeps its text, a directory or a file its identity), so that a name
// renamed or exchanged afterwards leaves the handle on what it opened.
#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include "support/fake_files.h"

namespace nicktool {

namespace {

// The stored name `target` of a link stored at `link`, as a path walked
// from the link's directory: the stored names below the current directory
// are reached by going up from it.
std::string WalkableText(const std::string& link, const std::string& target) {
  if (target.starts_with("/")) return target;
  const size_t cut = link.rfind('/');
  if (cut == std::string::npos || link.starts_with("/")) return target;
  const auto depth = std::count(link.begin(), link.begin() + cut, '/') + 1;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "../";
  return text + target;
}

class FakeEntry final : public Entry {
 public:
  FakeEntry(FakeFileSystem& system, std::string full,
            FakeFileSystem::FakeFile held, uint64_t id, bool stored)
      : system_(system),
        full_(std::move(full)),
        held_(std::move(held)),
        id_(id),
        stored_(stored) {}

  EntryInfo Info() override {
    if (const Answer answer =
            system_.Step({.kind = OpKind::kEntryInfo, .name = full_});
        answer != Answer::kMade) {
      return MissingEntry(system_.Failure(IoOp::kLookAt, answer));
    }
    EntryInfo info;
    info.id = {held_.volume, id_};
    info.owner = held_.owner;
    info.group = held_.group;
    StoredModeFacts(held_.mode, &info);
    info.others_may_write = held_.others_may_write;
    info.links = 1;
    if (!held_.link.empty()) {
      info.kind = EntryKind::kSymlink;
    } else if (held_.special) {
      info.kind = EntryKind::kOther;
    } else if (held_.directory) {
      info.kind = EntryKind::kDirectory;
    } else {
      // A file's facts are the file's own now, whatever its names.
      info.kind = EntryKind::kRegular;
      StoredFileFacts(system_, id_, &info);
    }
    return info;
  }

  MountFacts Mount() override { return system_.MountOf(full_, held_.volume); }

  Result<std::string> ReadLink() override {
    if (const Answer answer =
            system_.Step({.kind = OpKind::kReadLink, .name = full_});
        answer != Answer::kMade) {
      return system_.Failure(IoOp::kReadLink, answer);
    }
    // readlink of what is not a link.
    if (held_.link.empty())
      return IoError{.op = IoOp::kReadLink, .code = EINVAL};
    return WalkableText(full_, held_.link);
  }

  Result<std::unique_ptr<Directory>> OpenAsDirectory() override {
    if (const Answer answer =
            system_.Step({.kind = OpKind::kAsDir, .name = full_});
        answer != Answer::kMade) {
      return system_.Failure(IoOp::kOpen, answer);
    }
    if (!held_.directory) return NotHeldKind();
    return MakeFakeDirectoryHandle(system_, full_, stored_ ? id_ : 0);
  }

  // The last name of the stored name it was opened at: the name found,
  // whatever spelling or short name found it.
  Result<std::string> OwnName() override {
    if (const Answer answer =
            system_.Step({.kind = OpKind::kOwnName, .name = full_});
        answer != Answer::kMade) {
      return system_.Failure(IoOp::kReadOwnName, answer);
    }
    return full_.substr(full_.rfind('/') + 1);
  }

  Result<std::unique_ptr<File>> OpenAsFile(OpenMode mode) override {
    Result<uint64_t> file = Reopen(mode);
    if (!file.ok()) return std::move(file.error());
    return MakeFakeFileHandle(system_, full_, *file, mode, true);
  }

  Result<std::unique_ptr<BackupFile>> OpenAsBackupFile() override {
    Result<uint64_t> file = Reopen(OpenMode::kReadWrite);
    if (!file.ok()) return std::move(file.error());
    return MakeFakeBackupHandle(system_, full_, *file, true);
  }

 private:
  // The held regular file reopened as OpenAsFile reopens it: its identity.
  Result<uint64_t> Reopen(OpenMode mode) {
    const Answer answer =
        system_.Step({.kind = OpKind::kAsFile,
                      .name = full_,
                      .for_writing = mode != OpenMode::kReadOnly});
    if (answer != Answer::kMade && answer != Answer::kRefused) {
      return system_.Failure(IoOp::kOpen, answer);
    }
    if (held_.special) ++system_.special_opens;
    if (held_.special || held_.directory || !held_.link.empty()) {
      return NotHeldKind();
    }
    // No /proc to reopen from.
    if (answer == Answer::kRefused) {
      IoError error = system_.Failure(IoOp::kOpen, answer, {}, ENOENT);
      error.fault = IoFault::kNotOffered;
      return error;
    }
    const auto names = system_.EntriesOf(id_);
    if (names.empty()) return IoError{.op = IoOp::kOpen, .code = ENOENT};
    if (FakeOpenRefused(system_, *names.front(), mode)) {
      return IoError{.op = IoOp::kOpen, .code = EACCES};
    }
    return id_;
  }

  // What is held is not of the kind asked for: nothing is opened.
  static IoError NotHeldKind() {
    return IoError{.op = IoOp::kOpen, .fault = IoFault::kWrongKind};
  }

  FakeFileSystem& system_;
  std::string full_;
  FakeFileSystem::FakeFile held_;
  uint64_t id_;
  bool stored_;
};

}  // namespace

std::unique_ptr<Entry> MakeFakeEntry(FakeFileSystem& system,
                                     const std::string& full) {
  const FakeFileSystem::FakeFile* entry = system.Entry(full);
  if (entry == nullptr) return nullptr;
  const bool stored = system.files.count(full) != 0;
  const FakeFileSystem::FakeFile held = *entry;
  const uint64_t id = stored ? system.IdOf(full) : 0;
  return std::make_unique<FakeEntry>(system, full, held, id, stored);
}

}  // namespace nicktool
