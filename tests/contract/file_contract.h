// SPDX-License-Identifier: MIT
// The one contract of Directory, Entry and File, written once and run on
// every implementation a build has (the real system's and the in-memory
// fake's): the primitives the walk and the backup rely on, each checked on
// a small stage of files, directories and links made by the type's own
// fixture. Where systems differ, the stage says which answer is its own;
// what a stage cannot make is skipped with its reason.
//
// A stage type S provides:
//   S::kNamesFoldCase       names are found whatever their letter case
//   S::kCopiesBetweenFiles  the system copies between two files itself
//   S::kReplacedOpenFileKeepsBytes  a file renamed over while held open
//                           still reads its bytes through the handle
//   S::kNoLinks, kNoLostDirectory, kNoShortWrites, kNoLargeFiles,
//   kNoOtherUser            nullptr where the stage makes it, else the
//                           reason it cannot (the case is skipped)
//   void MakeFile(name, bytes), MakeDirectory(name), MakeLink(name, text)
//   std::string Bytes(name)     a file's bytes, read beside the seam
//   std::set<std::string> Names(dir)  a directory's names ("" the stage's)
//   std::unique_ptr<Directory> Open()  the stage's directory
//   void LoseDirectory(name)    removes the empty directory `name`
//   const char* Protect(name)   keeps the user AsOtherUser runs as from
//                               writing `name`; nullptr, or why it cannot
//   int AsOtherUser(body)       runs `body` as a user that is not the
//                               superuser and owns nothing here (where
//                               kNoOtherUser, as the stage's own user: for
//                               a protection that binds every user); its
//                               answer
//   const char* GiveAccessList(name)  gives `name` a list of its own;
//                               nullptr, or why it cannot
//   int64_t CutWrite(file, data)  writes `data` at 0 through `file` where
//                               the system stops part way; what it answers
#ifndef NICKTOOL_TESTS_CONTRACT_FILE_CONTRACT_H_
#define NICKTOOL_TESTS_CONTRACT_FILE_CONTRACT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/system.h"

namespace nicktool {

// The whole content of `file` as ReadAt gives it, in small pieces.
inline std::string ReadThrough(File& file) {
  std::string all;
  char piece[7];
  for (int64_t at = 0;;) {
    const int64_t got = file.ReadAt(at, piece, sizeof piece);
    if (got <= 0) return all;
    all.append(piece, static_cast<size_t>(got));
    at += got;
  }
}

template <typename Stage>
class FileContract : public ::testing::Test {
 protected:
  Stage stage_;
};

TYPED_TEST_SUITE_P(FileContract);

#define NICKTOOL_SKIP_UNLESS(reason)                  \
  do {                                                \
    if (const char* why = (reason); why != nullptr) { \
      GTEST_SKIP() << why;                            \
    }                                                 \
  } while (false)

TYPED_TEST_P(FileContract, AnEntryIsHeldAsWhatItIsWithoutFollowing) {
  auto& s = this->stage_;
  s.MakeFile("FILE", "12345");
  s.MakeDirectory("DIR");
  s.MakeFile("DIR/INSIDE", "");
  const bool links = TypeParam::kNoLinks == nullptr;
  if (links) {
    s.MakeLink("LINK", "FILE");
    s.MakeLink("DANGLING", "NOSUCH");
  }
  const auto directory = s.Open();
  ASSERT_NE(directory, nullptr);
  const struct {
    const char* name;
    EntryKind kind;
    const char* link;  // the link's text; nullptr for none
    bool link_case;
  } kCases[] = {
      {"FILE", EntryKind::kRegular, nullptr, false},
      {"DIR", EntryKind::kDirectory, nullptr, false},
      {"LINK", EntryKind::kSymlink, "FILE", true},
      {"DANGLING", EntryKind::kSymlink, "NOSUCH", true},
  };
  for (const auto& c : kCases) {
    if (c.link_case && !links) continue;
    SCOPED_TRACE(c.name);
    std::unique_ptr<Entry> entry = directory->OpenEntry(c.name);
    ASSERT_NE(entry, nullptr);
    const EntryInfo info = entry->Info();
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.id, directory->Lookup(c.name, Follow::kNoFollow).id);
    const std::optional<std::string> text = entry->ReadLink();
    ASSERT_EQ(text.has_value(), c.link != nullptr);
    if (text) {
      EXPECT_EQ(*text, c.link);
    }
    for (const OpenMode mode : {OpenMode::kReadOnly, OpenMode::kReadWrite}) {
      ReopenedFile reopened = entry->OpenAsFile(mode);
      EXPECT_FALSE(reopened.not_offered);
      ASSERT_EQ(reopened.file != nullptr, c.kind == EntryKind::kRegular);
      if (!reopened.file) continue;
      EXPECT_EQ(reopened.file->Info().id, info.id);
      EXPECT_EQ(ReadThrough(*reopened.file), "12345");
    }
    std::unique_ptr<Directory> opened = entry->OpenAsDirectory();
    ASSERT_EQ(opened != nullptr, c.kind == EntryKind::kDirectory);
    if (opened) {
      EXPECT_EQ(opened->Info().id, info.id);
      EXPECT_EQ(opened->Lookup("INSIDE", Follow::kNoFollow).kind,
                EntryKind::kRegular);
    }
  }
  EXPECT_EQ(directory->OpenEntry("NOSUCH"), nullptr);
  // The held file is written through its reopened handle, and only there.
  ReopenedFile writable =
      directory->OpenEntry("FILE")->OpenAsFile(OpenMode::kReadWrite);
  ASSERT_NE(writable.file, nullptr);
  writable.file->PrepareForWrites();
  EXPECT_EQ(writable.file->WriteAt(0, "ab", 2), 2);
  EXPECT_TRUE(writable.file->Close());
  EXPECT_EQ(s.Bytes("FILE"), "ab345");
}

TYPED_TEST_P(FileContract, LookupFollowsALinkOnlyWhenAsked) {
  NICKTOOL_SKIP_UNLESS(TypeParam::kNoLinks);
  auto& s = this->stage_;
  s.MakeFile("FILE", "12345");
  s.MakeDirectory("DIR");
  s.MakeLink("LINK", "FILE");
  s.MakeLink("TO_DIR", "DIR");
  s.MakeLink("DANGLING", "NOSUCH");
  const auto directory = s.Open();
  const EntryInfo file = directory->Lookup("FILE", Follow::kNoFollow);
  const struct {
    const char* name;
    Follow follow;
    EntryKind kind;
  } kCases[] = {
      {"LINK", Follow::kNoFollow, EntryKind::kSymlink},
      {"LINK", Follow::kFollow, EntryKind::kRegular},
      {"TO_DIR", Follow::kFollow, EntryKind::kDirectory},
      {"DANGLING", Follow::kNoFollow, EntryKind::kSymlink},
      {"DANGLING", Follow::kFollow, EntryKind::kMissing},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << c.name << (c.follow == Follow::kFollow ? " followed" : ""));
    EXPECT_EQ(directory->Lookup(c.name, c.follow).kind, c.kind);
  }
  EXPECT_EQ(directory->Lookup("LINK", Follow::kFollow).id, file.id);
  EXPECT_NE(directory->Lookup("LINK", Follow::kNoFollow).id, file.id);
  // OpenFile and OpenDirectory follow a final link; the opens that must
  // not (the overwrite, the open by name) refuse it.
  EXPECT_NE(directory->OpenFile("LINK", OpenMode::kReadOnly), nullptr);
  EXPECT_NE(directory->OpenDirectory("TO_DIR"), nullptr);
  EXPECT_EQ(directory->OpenForOverwrite("LINK"), nullptr);
  EXPECT_EQ(directory->OpenFileByName("LINK", OpenMode::kReadOnly), nullptr);
  EXPECT_EQ(s.Bytes("FILE"), "12345");
}

TYPED_TEST_P(FileContract, OnlyAnExistingRegularFileOpens) {
  auto& s = this->stage_;
  s.MakeFile("USER.BBS", "records");
  s.MakeDirectory("DIR");
  const auto directory = s.Open();
  const bool folds = TypeParam::kNamesFoldCase;
  const struct {
    const char* name;
    bool opens;
  } kCases[] = {
      {"USER.BBS", true},
      {"user.bbs", folds},  // the stage's own answer
      {"DIR", false},
      {"NOSUCH", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(directory->Lookup(c.name, Follow::kNoFollow).kind,
              c.opens ? EntryKind::kRegular
                      : (std::string(c.name) == "DIR" ? EntryKind::kDirectory
                                                      : EntryKind::kMissing));
    for (const OpenMode mode : {OpenMode::kReadOnly, OpenMode::kReadWrite}) {
      for (const bool by_name : {false, true}) {
        std::unique_ptr<File> file =
            by_name ? directory->OpenFileByName(c.name, mode)
                    : directory->OpenFile(c.name, mode);
        ASSERT_EQ(file != nullptr, c.opens);
        if (file) {
          EXPECT_EQ(ReadThrough(*file), "records");
        }
      }
    }
    EXPECT_EQ(directory->OpenForOverwrite(c.name) != nullptr, c.opens);
  }
  EXPECT_NE(directory->OpenDirectory("DIR"), nullptr);
  EXPECT_EQ(directory->OpenDirectory("USER.BBS"), nullptr);
  EXPECT_EQ(directory->OpenDirectory("NOSUCH"), nullptr);
  // Nothing was made by any of it.
  EXPECT_EQ(s.Names(""), (std::set<std::string>{"DIR", "USER.BBS"}));
  // Listed whole each time it is asked: the reads share no offset.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::string> names = {"left over"};
    ASSERT_TRUE(directory->ReadNames(&names));
    std::set<std::string> listed(names.begin(), names.end());
    listed.erase(".");
    listed.erase("..");
    EXPECT_EQ(listed, (std::set<std::string>{"DIR", "USER.BBS"}));
  }
}

TYPED_TEST_P(FileContract, ReadsWritesSizesAndSyncs) {
  auto& s = this->stage_;
  s.MakeFile("USER.BBS", "abcdef");
  const auto directory = s.Open();
  std::unique_ptr<File> file =
      directory->OpenFile("USER.BBS", OpenMode::kReadWrite);
  ASSERT_NE(file, nullptr);
  file->PrepareForWrites();
  char buf[8] = {};
  EXPECT_EQ(file->ReadAt(4, buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ(file->ReadAt(6, buf, 8), 0);
  EXPECT_EQ(file->ReadAt(100, buf, 8), 0);
  EXPECT_EQ(file->WriteAt(8, "XY", 2), 2);  // the gap reads as zeros
  EXPECT_EQ(file->Size(), 10);
  EXPECT_TRUE(file->Sync());
  EXPECT_TRUE(file->SyncFileSystem());
  EXPECT_TRUE(directory->Sync());
  EXPECT_EQ(s.Bytes("USER.BBS"), std::string("abcdef\0\0XY", 10));
  EXPECT_TRUE(file->Truncate(3));
  EXPECT_EQ(file->Size(), 3);
  EXPECT_EQ(file->Info().kind, EntryKind::kRegular);
  EXPECT_EQ(file->Info().id,
            directory->Lookup("USER.BBS", Follow::kNoFollow).id);
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(s.Bytes("USER.BBS"), "abc");

  // Opened for reading only, nothing is written.
  std::unique_ptr<File> reader =
      directory->OpenFile("USER.BBS", OpenMode::kReadOnly);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->WriteAt(0, "X", 1), 0);
  EXPECT_EQ(s.Bytes("USER.BBS"), "abc");

  // The overwrite open keeps the length until told otherwise.
  std::unique_ptr<File> backup = directory->OpenForOverwrite("USER.BBS");
  ASSERT_NE(backup, nullptr);
  EXPECT_EQ(backup->Size(), 3);
  EXPECT_EQ(backup->WriteAt(0, "A", 1), 1);
  EXPECT_TRUE(backup->Close());
  EXPECT_EQ(s.Bytes("USER.BBS"), "Abc");
}

TYPED_TEST_P(FileContract, ATemporaryFileIsFreshAndPrivate) {
  auto& s = this->stage_;
  const auto directory = s.Open();
  NewFile first = directory->CreateTemporary(".nicktool-backup-test-");
  NewFile second = directory->CreateTemporary(".nicktool-backup-test-");
  ASSERT_EQ(first.result, Creation::kCreated);
  ASSERT_EQ(second.result, Creation::kCreated);
  EXPECT_NE(first.name, second.name);
  EXPECT_EQ(s.Names(""), (std::set<std::string>{first.name, second.name}));
  for (NewFile* made : {&first, &second}) {
    SCOPED_TRACE(made->name);
    EXPECT_TRUE(made->name.starts_with(".nicktool-backup-test-"));
    EXPECT_EQ(made->file->Size(), 0);
    const EntryInfo info = made->file->Info();
    EXPECT_EQ(info.id, directory->Lookup(made->name, Follow::kNoFollow).id);
    // Only its owner may read or write it (no bits where the system keeps
    // none).
    EXPECT_EQ(info.mode & 077, 0u);
    EXPECT_EQ(made->file->WriteAt(0, "copy", 4), 4);
    EXPECT_TRUE(made->file->Close());
    EXPECT_EQ(s.Bytes(made->name), "copy");
  }
}

TYPED_TEST_P(FileContract, NoOtherUserOpensATemporaryFile) {
  NICKTOOL_SKIP_UNLESS(TypeParam::kNoOtherUser);
  auto& s = this->stage_;
  const auto directory = s.Open();
  NewFile made = directory->CreateTemporary(".nicktool-backup-test-");
  ASSERT_EQ(made.result, Creation::kCreated);
  ASSERT_EQ(made.file->WriteAt(0, "copy", 4), 4);
  ASSERT_TRUE(made.file->Close());
  const int answer = s.AsOtherUser([&] {
    return (directory->OpenFile(made.name, OpenMode::kReadOnly) == nullptr) +
           (directory->OpenForOverwrite(made.name) == nullptr);
  });
  EXPECT_EQ(answer, 2);
}

TYPED_TEST_P(FileContract, CreationIsRefusedWhereTheUserMayNotWrite) {
  NICKTOOL_SKIP_UNLESS(TypeParam::kNoOtherUser);
  auto& s = this->stage_;
  s.MakeDirectory("LOCKED");
  NICKTOOL_SKIP_UNLESS(s.Protect("LOCKED"));
  const auto locked = s.Open()->OpenDirectory("LOCKED");
  ASSERT_NE(locked, nullptr);
  const int answer = s.AsOtherUser([&] {
    return static_cast<int>(
        locked->CreateTemporary(".nicktool-backup-test-").result);
  });
  EXPECT_EQ(answer, static_cast<int>(Creation::kRefused));
  EXPECT_TRUE(s.Names("LOCKED").empty());
}

TYPED_TEST_P(FileContract, CreationFailsInALostDirectory) {
  NICKTOOL_SKIP_UNLESS(TypeParam::kNoLostDirectory);
  auto& s = this->stage_;
  s.MakeDirectory("GONE");
  const auto gone = s.Open()->OpenDirectory("GONE");
  ASSERT_NE(gone, nullptr);
  s.LoseDirectory("GONE");
  const NewFile made = gone->CreateTemporary(".nicktool-backup-test-");
  EXPECT_EQ(made.result, Creation::kFailed);
  EXPECT_EQ(made.file, nullptr);
  EXPECT_EQ(s.Names(""), std::set<std::string>{});
}

TYPED_TEST_P(FileContract, AProtectedFileIsNotWritten) {
  auto& s = this->stage_;
  s.MakeFile("USER.BBS", "records");
  NICKTOOL_SKIP_UNLESS(s.Protect("USER.BBS"));
  const auto directory = s.Open();
  const int answer = s.AsOtherUser([&] {
    int refused = 0;
    // Some systems open it for reading and refuse the writes; none writes.
    if (std::unique_ptr<File> f =
            directory->OpenFile("USER.BBS", OpenMode::kReadWrite)) {
      f->PrepareForWrites();
      refused += f->WriteAt(0, "X", 1) == 0;
    } else {
      ++refused;
    }
    refused += directory->OpenForOverwrite("USER.BBS") == nullptr;
    std::unique_ptr<File> reader =
        directory->OpenFile("USER.BBS", OpenMode::kReadOnly);
    refused += reader != nullptr && ReadThrough(*reader) == "records";
    return refused;
  });
  EXPECT_EQ(answer, 3);
  EXPECT_EQ(s.Bytes("USER.BBS"), "records");
}

TYPED_TEST_P(FileContract, RenameReplacesAFileOrALinkButNeverADirectory) {
  auto& s = this->stage_;
  const bool links = TypeParam::kNoLinks == nullptr;
  s.MakeFile("USER.BAK", "an older backup");
  s.MakeFile("VICTIM", "not to be written");
  if (links) s.MakeLink("LINK.BAK", "VICTIM");
  s.MakeDirectory("DIR.BAK");
  const auto directory = s.Open();
  // An older backup held open keeps its bytes through its handle.
  std::unique_ptr<File> held =
      directory->OpenFile("USER.BAK", OpenMode::kReadOnly);
  ASSERT_NE(held, nullptr);
  const struct {
    const char* target;
    bool replaced;
    bool link_case;
  } kCases[] = {
      {"USER.BAK", true, false},
      {"LINK.BAK", true, true},  // the link itself, not what it names
      {"NEW.BAK", true, false},
      {"DIR.BAK", false, false},
  };
  for (const auto& c : kCases) {
    if (c.link_case && !links) continue;
    SCOPED_TRACE(c.target);
    NewFile temp = directory->CreateTemporary(".nicktool-backup-test-");
    ASSERT_EQ(temp.result, Creation::kCreated);
    ASSERT_EQ(temp.file->WriteAt(0, "copy", 4), 4);
    ASSERT_TRUE(temp.file->Close());
    EXPECT_EQ(directory->Rename(temp.name, c.target), c.replaced);
    if (c.replaced) {
      EXPECT_EQ(directory->Lookup(c.target, Follow::kNoFollow).kind,
                EntryKind::kRegular);
      EXPECT_EQ(s.Bytes(c.target), "copy");
    } else {
      EXPECT_EQ(directory->Lookup(c.target, Follow::kNoFollow).kind,
                EntryKind::kDirectory);
      EXPECT_EQ(s.Bytes(temp.name), "copy");
      EXPECT_TRUE(directory->Remove(temp.name));
    }
  }
  EXPECT_FALSE(directory->Rename("NOSUCH", "NEW.BAK"));
  EXPECT_EQ(s.Bytes("NEW.BAK"), "copy");
  EXPECT_TRUE(directory->Sync());
  // The stage's own answer for the replaced file still held open: it keeps
  // its bytes (POSIX), or it was emptied so that no copy of them outlives
  // the replacement, its moved-aside name going with its last handle
  // (Windows).
  EXPECT_EQ(ReadThrough(*held),
            TypeParam::kReplacedOpenFileKeepsBytes ? "an older backup" : "");
  EXPECT_TRUE(held->Close());
  EXPECT_EQ(s.Bytes("VICTIM"), "not to be written");
  std::set<std::string> expected = {"DIR.BAK", "NEW.BAK", "USER.BAK", "VICTIM"};
  if (links) expected.insert("LINK.BAK");
  EXPECT_EQ(s.Names(""), expected);
}

TYPED_TEST_P(FileContract, RemoveTakesAFileOrALinkAwayButNoDirectory) {
  auto& s = this->stage_;
  const bool links = TypeParam::kNoLinks == nullptr;
  s.MakeFile("TEMP", "partial copy");
  s.MakeFile("HELD", "held open");
  s.MakeFile("VICTIM", "stays");
  if (links) s.MakeLink("LINK", "VICTIM");
  s.MakeDirectory("DIR");
  const auto directory = s.Open();
  std::unique_ptr<File> held = directory->OpenFile("HELD", OpenMode::kReadOnly);
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(directory->Remove("TEMP"));
  EXPECT_FALSE(directory->Remove("TEMP"));
  // A file the program holds open (shared for deletion) goes too, and its
  // handle still reads it.
  EXPECT_TRUE(directory->Remove("HELD"));
  EXPECT_EQ(ReadThrough(*held), "held open");
  if (links) {
    EXPECT_TRUE(directory->Remove("LINK"));
  }
  EXPECT_FALSE(directory->Remove("DIR"));
  EXPECT_EQ(directory->Lookup("TEMP", Follow::kNoFollow).kind,
            EntryKind::kMissing);
  EXPECT_EQ(s.Bytes("VICTIM"), "stays");
  EXPECT_TRUE(held->Close());
  EXPECT_EQ(s.Names(""), (std::set<std::string>{"DIR", "VICTIM"}));
}

TYPED_TEST_P(FileContract, TheEditingLockIsHeldByOneHandleUntilItCloses) {
  auto& s = this->stage_;
  s.MakeFile("USER.BBS", "records");
  const auto directory = s.Open();
  std::unique_ptr<File> first =
      directory->OpenFile("USER.BBS", OpenMode::kReadWrite);
  std::unique_ptr<File> second =
      directory->OpenFile("USER.BBS", OpenMode::kReadOnly);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->LockForEditing(), LockResult::kLocked);
  EXPECT_EQ(first->LockForEditing(), LockResult::kLocked);  // its own
  EXPECT_EQ(second->LockForEditing(), LockResult::kHeldByAnother);
  // Reads and writes through another handle are not met by it.
  std::unique_ptr<File> board =
      directory->OpenFile("USER.BBS", OpenMode::kReadWrite);
  ASSERT_NE(board, nullptr);
  board->PrepareForWrites();
  EXPECT_EQ(board->WriteAt(0, "R", 1), 1);
  EXPECT_EQ(ReadThrough(*first), "Records");
  EXPECT_TRUE(board->Close());
  EXPECT_TRUE(first->Close());
  EXPECT_EQ(second->LockForEditing(), LockResult::kLocked);
}

TYPED_TEST_P(FileContract, AnAccessListIsCopiedAndMatched) {
  auto& s = this->stage_;
  s.MakeFile("USER.BBS", "records");
  s.MakeFile("PLAIN", "");
  NICKTOOL_SKIP_UNLESS(s.GiveAccessList("USER.BBS"));
  const auto directory = s.Open();
  std::unique_ptr<File> user =
      directory->OpenFile("USER.BBS", OpenMode::kReadOnly);
  std::unique_ptr<File> plain =
      directory->OpenFile("PLAIN", OpenMode::kReadOnly);
  NewFile copy = directory->CreateTemporary(".nicktool-backup-test-");
  ASSERT_NE(user, nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(copy.result, Creation::kCreated);
  EXPECT_EQ(copy.file->MatchAccessList(*user), AccessListMatch::kNone);
  EXPECT_EQ(copy.file->CopyAccessListFrom(*user), AccessListCopy::kCopied);
  EXPECT_EQ(copy.file->MatchAccessList(*user), AccessListMatch::kSame);
  EXPECT_EQ(user->MatchAccessList(*plain), AccessListMatch::kOther);
  // From a source without one, the copy's own list is taken off.
  EXPECT_EQ(copy.file->CopyAccessListFrom(*plain), AccessListCopy::kNone);
  EXPECT_EQ(copy.file->MatchAccessList(*user), AccessListMatch::kNone);
}

TYPED_TEST_P(FileContract, AReservationKeepsLengthAndContent) {
  auto& s = this->stage_;
  s.MakeFile("USER.BAK", "old");
  const auto directory = s.Open();
  std::unique_ptr<File> file = directory->OpenForOverwrite("USER.BAK");
  ASSERT_NE(file, nullptr);
  EXPECT_NE(file->Reserve(100000), Reservation::kRefused);
  EXPECT_EQ(file->Size(), 3);
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(s.Bytes("USER.BAK"), "old");
}

TYPED_TEST_P(FileContract, ACopyBetweenFilesIsWholeOrNotOffered) {
  auto& s = this->stage_;
  std::string content;
  for (int i = 0; content.size() < 3 * 4096 + 100; ++i) {
    content += std::to_string(i * 7919) + ',';
  }
  s.MakeFile("USER.BBS", content);
  const auto directory = s.Open();
  std::unique_ptr<File> from =
      directory->OpenFile("USER.BBS", OpenMode::kReadOnly);
  NewFile to = directory->CreateTemporary(".nicktool-backup-test-");
  ASSERT_NE(from, nullptr);
  ASSERT_EQ(to.result, Creation::kCreated);
  constexpr int64_t kPiece = 4096;
  const int64_t first = to.file->CopyRangeFrom(*from, 0, kPiece);
  if (!TypeParam::kCopiesBetweenFiles) {
    // The stage's own answer: the program copies through its buffer.
    EXPECT_EQ(first, kCopyNotOffered);
    return;
  }
  if (first == kCopyNotOffered) {
    GTEST_SKIP() << "this file system offers no copy between files";
  }
  // Never more than asked, each piece where it was read, 0 at the end.
  int64_t offset = 0;
  for (int64_t done = first; done != 0;
       done = to.file->CopyRangeFrom(*from, offset, kPiece)) {
    ASSERT_GT(done, 0);
    ASSERT_LE(done, kPiece);
    offset += done;
    ASSERT_LE(offset, static_cast<int64_t>(content.size()));
  }
  EXPECT_EQ(offset, static_cast<int64_t>(content.size()));
  EXPECT_EQ(to.file->CopyRangeFrom(*from, offset + 10, kPiece), 0);
  EXPECT_EQ(to.file->Size(), static_cast<int64_t>(content.size()));
  EXPECT_TRUE(to.file->Close());
  EXPECT_EQ(s.Bytes(to.name), content);
}

TYPED_TEST_P(FileContract, ANewFileTakesTheOwnerGroupAndModeItIsGiven) {
  auto& s = this->stage_;
  s.MakeFile("USER.BBS", "records");
  const auto directory = s.Open();
  const EntryInfo user = directory->Lookup("USER.BBS", Follow::kNoFollow);
  NewFile copy = directory->CreateTemporary(".nicktool-backup-test-");
  ASSERT_EQ(copy.result, Creation::kCreated);
  // The running user's own owner and group are always given; a system
  // without numbered owners or bits accepts each call and keeps none.
  EXPECT_TRUE(copy.file->SetOwner(user.owner));
  EXPECT_TRUE(copy.file->SetGroup(user.group));
  EXPECT_TRUE(copy.file->SetMode(0640));
  const EntryInfo made = copy.file->Info();
  EXPECT_EQ(made.owner, user.owner);
  EXPECT_EQ(made.group, user.group);
  EXPECT_EQ(made.mode, user.mode == 0 ? 0u : 0640u);
  EXPECT_EQ(directory->Lookup(copy.name, Follow::kNoFollow).mode, made.mode);
}

TYPED_TEST_P(FileContract, AShortWriteAnswersWhatItPut) {
  NICKTOOL_SKIP_UNLESS(TypeParam::kNoShortWrites);
  auto& s = this->stage_;
  s.MakeFile("USER.BBS", "");
  const auto directory = s.Open();
  std::unique_ptr<File> file =
      directory->OpenFile("USER.BBS", OpenMode::kReadWrite);
  ASSERT_NE(file, nullptr);
  std::string data;
  for (int i = 0; data.size() < 3000; ++i) data += std::to_string(i) + ',';
  const int64_t put = s.CutWrite(*file, data);
  EXPECT_GT(put, 0);
  EXPECT_LT(put, static_cast<int64_t>(data.size()));
  EXPECT_EQ(s.Bytes("USER.BBS"), data.substr(0, static_cast<size_t>(put)));
}

TYPED_TEST_P(FileContract, OffsetsPastFourGibibytesHold) {
  NICKTOOL_SKIP_UNLESS(TypeParam::kNoLargeFiles);
  constexpr int64_t k4GiB = int64_t{1} << 32;
  auto& s = this->stage_;
  s.MakeFile("BIG.BBS", "start");
  const auto directory = s.Open();
  std::unique_ptr<File> file =
      directory->OpenFile("BIG.BBS", OpenMode::kReadWrite);
  ASSERT_NE(file, nullptr);
  file->PrepareForWrites();
  // Sparse: the length is set, no bytes are written but the last few.
  if (!file->Truncate(k4GiB + 100)) {
    GTEST_SKIP() << "this file system holds no file past 4 GiB";
  }
  EXPECT_EQ(file->Size(), k4GiB + 100);
  EXPECT_EQ(file->WriteAt(k4GiB + 10, "FAR", 3), 3);
  char buf[8] = {};
  EXPECT_EQ(file->ReadAt(k4GiB + 10, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "FAR");
  EXPECT_EQ(file->ReadAt(k4GiB + 96, buf, 8), 4);
  EXPECT_EQ(file->ReadAt(k4GiB + 100, buf, 8), 0);
  EXPECT_EQ(file->ReadAt(0, buf, 5), 5);  // the low bytes are not touched
  EXPECT_EQ(std::string(buf, 5), "start");
  EXPECT_EQ(file->WriteAt(k4GiB + 100, "END", 3), 3);
  EXPECT_EQ(file->Size(), k4GiB + 103);
  EXPECT_TRUE(file->Truncate(5));
  EXPECT_TRUE(file->Close());
}

#undef NICKTOOL_SKIP_UNLESS

REGISTER_TYPED_TEST_SUITE_P(
    FileContract, AnEntryIsHeldAsWhatItIsWithoutFollowing,
    LookupFollowsALinkOnlyWhenAsked, OnlyAnExistingRegularFileOpens,
    ReadsWritesSizesAndSyncs, ATemporaryFileIsFreshAndPrivate,
    NoOtherUserOpensATemporaryFile, CreationIsRefusedWhereTheUserMayNotWrite,
    CreationFailsInALostDirectory, AProtectedFileIsNotWritten,
    RenameReplacesAFileOrALinkButNeverADirectory,
    RemoveTakesAFileOrALinkAwayButNoDirectory,
    TheEditingLockIsHeldByOneHandleUntilItCloses,
    AnAccessListIsCopiedAndMatched, AReservationKeepsLengthAndContent,
    ACopyBetweenFilesIsWholeOrNotOffered,
    ANewFileTakesTheOwnerGroupAndModeItIsGiven, AShortWriteAnswersWhatItPut,
    OffsetsPastFourGibibytesHold);

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_CONTRACT_FILE_CONTRACT_H_
