// SPDX-License-Identifier: MIT
// The fake's disk: what each kind of sync puts on it, that a crash keeps
// any subset of a file's unsynced pieces (its writes cut at sector
// boundaries) and a prefix of a directory's name changes, and the Windows
// mode's replacement of a file that is open in two moves.
#include "support/fake_disk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/fake_files.h"
#include "support/fake_system.h"

namespace nicktool {
namespace {

using Files = FakeDisk::Files;

constexpr char kBackupFile[] = "USER.BAK";
constexpr char kTemporaryFile[] = ".nicktool-USER.BAK.tmp";
constexpr char kAside[] = ".nicktool-USER.BAK.old";

// What USER.BAK holds in `files`; "-" where there is none.
std::string BackupIn(const Files& files) {
  const auto it = files.find(kBackupFile);
  return it == files.end() ? "-" : it->second.data;
}

// Keeps every unsynced piece and name change, or none.
FakeDisk::Kept Everything(const FakeDisk& disk, bool kept) {
  FakeDisk::Kept cut;
  for (const auto& [id, count] : disk.UnsyncedPieces()) {
    cut.pieces[id] = std::vector<bool>(count, kept);
  }
  for (const auto& [directory, count] : disk.UnsyncedChanges()) {
    cut.changes[directory] = kept ? count : 0;
  }
  return cut;
}

// A backup made the way the program makes it (a new file written, synced
// and renamed over the old one), with some of its syncs left out.
TEST(FakeDisk, KeepsWhatEachSyncPutOnIt) {
  const struct {
    const char* name;
    bool sync_file;
    bool sync_directory;
    bool sync_file_system;
    size_t pieces;   // of the new file left unsynced
    size_t changes;  // of the directory's names
    const char* none_kept;
  } kCases[] = {
      {"no sync", false, false, false, 2, 2, "old"},
      {"only the file", true, false, false, 0, 2, "old"},
      {"only the name", false, true, false, 2, 0, ""},
      {"the file and the name", true, true, false, 0, 0, "ab"},
      {"the file system", false, false, true, 0, 0, "ab"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeSystem system;
    system.AddFile(kBackupFile, "old");
    const std::unique_ptr<Directory> directory = MakeFakeDirectory(system, "");
    Result<std::unique_ptr<File>> temp = directory->CreateNew(kTemporaryFile);
    ASSERT_TRUE(temp.ok());
    ASSERT_TRUE((*temp)->WriteAt(0, "a", 1));
    ASSERT_TRUE((*temp)->WriteAt(1, "b", 1));
    EXPECT_TRUE(!c.sync_file || (*temp)->Sync());
    ASSERT_TRUE(directory->Rename(kTemporaryFile, kBackupFile));
    EXPECT_TRUE(!c.sync_directory || directory->Sync());
    EXPECT_TRUE(!c.sync_file_system || (*temp)->SyncFileSystem());
    const FakeDisk disk = system.Crashed();
    const uint64_t id = system.IdOf(kBackupFile);
    EXPECT_EQ(disk.UnsyncedPieces()[id], c.pieces);
    EXPECT_EQ(disk.UnsyncedChanges()[""], c.changes);
    EXPECT_EQ(BackupIn(disk.Left(Everything(disk, false))), c.none_kept);
    EXPECT_EQ(BackupIn(disk.Left(Everything(disk, true))), "ab");
    EXPECT_EQ(BackupIn(disk.Killed()), "ab");
    // The second write without the first: write-back keeps no order.
    if (c.pieces == 2 && c.changes == 0) {
      FakeDisk::Kept second;
      second.pieces[id] = {false, true};
      EXPECT_EQ(BackupIn(disk.Left(second)), std::string("\0b", 2));
    }
  }
}

TEST(FakeDisk, CutsAWriteAtEachSectorBoundaryItCrosses) {
  FakeSystem system;
  system.AddFile("F", std::string(1100, 'o'));
  std::unique_ptr<File> file = system.Open("F", OpenMode::kReadWrite);
  ASSERT_TRUE(file->WriteAt(500, std::string(600, 'n').data(), 600));
  ASSERT_TRUE(file->WriteAt(0, "x", 1));
  ASSERT_TRUE(file->Truncate(1050));
  const FakeDisk disk = system.Crashed();
  const uint64_t id = system.IdOf("F");
  // [500, 512), [512, 1024), [1024, 1100), the "x", the length.
  ASSERT_EQ(disk.UnsyncedPieces()[id], 5u);
  const struct {
    std::vector<bool> kept;
    std::string left;
  } kCases[] = {
      {{false, true, false, false, false},
       std::string(512, 'o') + std::string(512, 'n') + std::string(76, 'o')},
      {{true, false, true, false, false},
       std::string(500, 'o') + std::string(12, 'n') + std::string(512, 'o') +
           std::string(76, 'n')},
      {{false, false, false, true, true}, "x" + std::string(1049, 'o')},
  };
  for (const auto& c : kCases) {
    FakeDisk::Kept cut;
    cut.pieces[id] = c.kept;
    EXPECT_TRUE(disk.Left(cut).at("F").data == c.left);
  }
  // Synced, nothing of it is left to lose.
  ASSERT_TRUE(file->Sync());
  EXPECT_EQ(system.Crashed().UnsyncedPieces().count(id), 0u);
}

TEST(FakeDisk, KeepsAPrefixOfEachDirectorysNameChanges) {
  FakeSystem system;
  system.AddFile("A", "old a");
  system.AddFile("C", "c");
  system.AddFile("SUB/D", "d");
  const std::unique_ptr<Directory> here = MakeFakeDirectory(system, "");
  const std::unique_ptr<Directory> sub = MakeFakeDirectory(system, "SUB");
  Result<std::unique_ptr<File>> made = here->CreateNew("N");
  ASSERT_TRUE(made.ok());
  ASSERT_TRUE((*made)->WriteAt(0, "new a", 5));
  ASSERT_TRUE((*made)->Sync());
  ASSERT_TRUE(here->Rename("N", "A"));
  ASSERT_TRUE(here->Remove("C"));
  ASSERT_TRUE(sub->Remove("D"));
  const FakeDisk disk = system.Crashed();
  EXPECT_EQ(disk.UnsyncedChanges(),
            (std::map<std::string, size_t>{{"", 3}, {"SUB", 1}}));
  // The names each prefix leaves, with what A holds.
  const std::vector<std::string> kLeft[] = {
      {"A old a", "C", "SUB/D"},
      {"A old a", "C", "N", "SUB/D"},
      {"A new a", "C", "SUB/D"},
      {"A new a", "SUB/D"},
  };
  for (size_t n = 0; n <= 3; ++n) {
    FakeDisk::Kept cut;
    cut.changes[""] = n;
    std::vector<std::string> names;
    for (const auto& [name, file] : disk.Left(cut)) {
      names.push_back(name == "A" ? "A " + file.data : name);
    }
    EXPECT_EQ(names, kLeft[n]) << n << " changes kept";
  }
  // The other directory's change reaches the disk on its own.
  FakeDisk::Kept only_sub;
  only_sub.changes["SUB"] = 1;
  EXPECT_EQ(disk.Left(only_sub).count("SUB/D"), 0u);
  EXPECT_EQ(disk.Left(only_sub).count("C"), 1u);
}

// A crash stops the run at its operation: that one and every later one
// fail, and what is kept is what the disk held then.
TEST(FakeDisk, ACrashFailsItsOperationAndEveryLaterOne) {
  FakeSystem system;
  system.AddFile("USER.BBS", "abc");
  std::unique_ptr<File> file = system.Open("USER.BBS", OpenMode::kReadWrite);
  system.crash_at = 3;
  ASSERT_TRUE(file->WriteAt(0, "X", 1));  // operation 2
  const Status crashed = file->WriteAt(1, "Y", 1);
  ASSERT_FALSE(crashed.ok());
  EXPECT_EQ(crashed.error().offset, 1);  // nothing of it was put
  EXPECT_FALSE(file->Sync());
  const FakeDisk disk = system.Crashed();
  EXPECT_EQ(disk.Left(Everything(disk, false)).at("USER.BBS").data, "abc");
  EXPECT_EQ(disk.Left(Everything(disk, true)).at("USER.BBS").data, "Xbc");
  EXPECT_EQ(disk.Killed().at("USER.BBS").data, "Xbc");
}

// Windows replaces no file that is open: the Windows fake moves it aside,
// moves the new file to its name, then empties and removes it, each move
// written through to the disk; a file no one holds is replaced in one move.
TEST(FakeWindows, ReplacesAFileHeldOpenInTwoMoves) {
  for (const bool held_open : {true, false}) {
    SCOPED_TRACE(held_open ? "held open" : "not open");
    FakeSystem system;
    system.windows = true;
    system.AddFile(kBackupFile, "old");
    std::unique_ptr<File> held;
    if (held_open) held = system.Open(kBackupFile, OpenMode::kReadOnly);
    const std::unique_ptr<Directory> directory = MakeFakeDirectory(system, "");
    Result<std::unique_ptr<File>> temp = directory->CreateNew(kTemporaryFile);
    ASSERT_TRUE(temp.ok());
    ASSERT_TRUE((*temp)->WriteAt(0, "new", 3));
    ASSERT_TRUE((*temp)->Sync());
    const int64_t rename = static_cast<int64_t>(system.log.size()) + 1;
    ASSERT_TRUE(directory->Rename(kTemporaryFile, kBackupFile));
    EXPECT_EQ(system.files.at(kBackupFile).data, "new");
    EXPECT_EQ(system.files.count(kAside), 0u);
    EXPECT_EQ(StepOf(system.log, OpKind::kRename, kBackupFile) > 0, held_open);
    if (!held_open) continue;
    EXPECT_EQ(StepOf(system.log, OpKind::kRemove, kAside), rename + 3);
    // What the other program reads now: nothing of the records.
    char byte = 0;
    EXPECT_EQ(held->ReadAt(0, &byte, 1).value_or(-1), 0);

    // Crashed at the second move: the name is aside, on the disk too.
    FakeSystem crashed;
    crashed.windows = true;
    crashed.AddFile(kBackupFile, "old");
    std::unique_ptr<File> also_held =
        crashed.Open(kBackupFile, OpenMode::kReadOnly);
    const std::unique_ptr<Directory> again = MakeFakeDirectory(crashed, "");
    Result<std::unique_ptr<File>> copy = again->CreateNew(kTemporaryFile);
    ASSERT_TRUE(copy.ok());
    ASSERT_TRUE((*copy)->Sync());
    crashed.crash_at = static_cast<int64_t>(crashed.log.size()) + 3;
    EXPECT_FALSE(again->Rename(kTemporaryFile, kBackupFile));
    const FakeDisk disk = crashed.Crashed();
    for (const Files& left :
         {disk.Killed(), disk.Left(Everything(disk, false))}) {
      EXPECT_EQ(BackupIn(left), "-");
      ASSERT_EQ(left.count(kAside), 1u);
      EXPECT_EQ(left.at(kAside).data, "old");
    }
  }
}

}  // namespace
}  // namespace nicktool
