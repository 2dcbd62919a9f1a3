// SPDX-License-Identifier: MIT
// The disk behind the fake system's stored files: what each sync put on it,
// what was written and renamed since, and what a crash leaves of that.
#ifndef NICKTOOL_TESTS_SUPPORT_FAKE_DISK_H_
#define NICKTOOL_TESTS_SUPPORT_FAKE_DISK_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fake_system.h"

namespace nicktool {

// A file's writes since its last sync reach the disk each on its own and in
// no set order (write-back goes by page, not in write order), and a write
// may be cut at each 512-byte sector boundary it crosses (the power went
// while it was going out), so a crash keeps any subset of its pieces: its
// writes cut at every sector boundary, and its changes of length. A
// directory's name changes reach the disk in the order they were made (a
// journal commits them, with or without a sync), so a crash keeps a prefix
// of them. A sync of a file puts its content on the disk, one of a
// directory its names, one of a file system every file and name on it.
class FakeDisk {
 public:
  using Files = std::map<std::string, FakeSystem::FakeFile>;
  static constexpr int64_t kSector = 512;

  // What a power cut keeps of what was not synced.
  struct Kept {
    // For each file, by identity, whether each of its unsynced pieces is
    // kept, in UnsyncedPieces' order; a file not named keeps none.
    std::map<uint64_t, std::vector<bool>> pieces;
    // For each directory (its stored name), how many of its unsynced name
    // changes are kept, the first ones; a directory not named keeps none.
    std::map<std::string, size_t> changes;
  };

  // Whether the disk keeps content for `file`: a regular file, by its
  // identity.
  static bool HoldsContent(const FakeSystem::FakeFile& file);

  // A disk holding `files` as they are, every regular file given its
  // identity.
  explicit FakeDisk(const Files& files);

  // What the fake's handles did; nothing reaches the disk after the crash.
  // `bytes` written at `offset` of the file `id`; its length set.
  void Wrote(uint64_t id, int64_t offset, std::string_view bytes);
  void Resized(uint64_t id, int64_t length);
  // The file `id` synced, holding `data`.
  void FileSynced(uint64_t id, const std::string& data);
  // The stored `names`, all of one directory, changed in one step (made,
  // renamed, removed): each now names what `files` holds at it, or nothing.
  void NamesChanged(const std::vector<std::string>& names, const Files& files);
  // The directory stored as `directory` synced, `files` as they stand.
  void DirectorySynced(const std::string& directory, const Files& files);
  // The file system `volume` synced.
  void FileSystemSynced(uint64_t volume, const Files& files);
  // The system crashed with `files` as they stood.
  void Crash(const Files& files);
  bool crashed() const { return crashed_; }

  // How many pieces of each file, by identity, and name changes of each
  // directory, are not on the disk: what a crash keeps some of.
  std::map<uint64_t, size_t> UnsyncedPieces() const;
  std::map<std::string, size_t> UnsyncedChanges() const;

  // The stored files a power cut leaves, keeping what `kept` names (a file
  // never synced has nothing on the disk).
  Files Left(const Kept& kept) const;
  // What a kill leaves, the system running on: everything as it stood at
  // the crash.
  const Files& Killed() const { return live_; }

 private:
  // A write's piece within one sector, or a change of the length (where
  // `length` is not negative).
  struct Piece {
    int64_t offset = 0;
    std::string bytes;
    int64_t length = -1;
  };
  // Stored names, each with what it named after the change (nothing for a
  // name removed).
  using NameChange =
      std::vector<std::pair<std::string, std::optional<FakeSystem::FakeFile>>>;

  // Every name as of its directory's last sync (its data unused).
  Files entries_;
  // Each file's content as of its last sync, by identity.
  std::map<uint64_t, std::string> contents_;
  std::map<uint64_t, std::vector<Piece>> pieces_;
  // Each directory's name changes since its last sync, in order.
  std::map<std::string, std::vector<NameChange>> changes_;
  Files live_;
  bool crashed_ = false;
};

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_FAKE_DISK_H_
