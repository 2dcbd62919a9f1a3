// SPDX-License-Identifier: MIT
// The contract of a directory's changes: a new file made only under a free
// name and private, refused where the user may not write and failed in a
// lost directory; a protected file never written; a rename over a file, a
// link or a directory; a removal, of a file held open among them.
#ifndef NICKTOOL_TESTS_CONTRACT_DIRECTORY_CONTRACT_H_
#define NICKTOOL_TESTS_CONTRACT_DIRECTORY_CONTRACT_H_

#include "contract/contract_stage.h"

namespace nicktool {

template <typename Stage>
class DirectoryContract : public StageTest<Stage> {};

TYPED_TEST_SUITE_P(DirectoryContract);

TYPED_TEST_P(DirectoryContract, ANewFileIsMadeOnlyUnderAFreeNameAndPrivate) {
  auto& s = this->stage_;
  const bool links = TypeParam::kNoLinks == nullptr;
  s.MakeFile("TAKEN", "someone's file");
  s.MakeDirectory("DIR");
  if (links) {
    s.MakeLink("LINK", "TAKEN");
    s.MakeLink("DANGLING", "NOSUCH");
  }
  const auto directory = s.Open();
  for (const char* name : {"A.TMP", "B.TMP"}) {
    SCOPED_TRACE(name);
    NewFile made = directory->CreateNew(name);
    ASSERT_EQ(made.result, Creation::kCreated);
    EXPECT_EQ(made.file->Size(), 0);
    const EntryInfo info = made.file->Info();
    EXPECT_EQ(info.id, directory->Lookup(name, Follow::kNoFollow).id);
    // Only its owner may read or write it (no bits where the system keeps
    // none).
    EXPECT_EQ(info.mode & 077, 0u);
    EXPECT_EQ(made.file->WriteAt(0, "copy", 4), 4);
    EXPECT_TRUE(made.file->Close());
    EXPECT_EQ(s.Bytes(name), "copy");
  }
  // A name taken, by a file, a directory or a link (one that leads nowhere
  // too), is left as it is, and what a link names is not made.
  const struct {
    const char* name;
    bool link_case;
  } kTaken[] = {{"A.TMP", false},
                {"TAKEN", false},
                {"DIR", false},
                {"LINK", true},
                {"DANGLING", true}};
  for (const auto& c : kTaken) {
    if (c.link_case && !links) continue;
    SCOPED_TRACE(c.name);
    const NewFile again = directory->CreateNew(c.name);
    EXPECT_EQ(again.result, Creation::kExists);
    EXPECT_EQ(again.file, nullptr);
  }
  EXPECT_EQ(s.Bytes("A.TMP"), "copy");
  EXPECT_EQ(s.Bytes("TAKEN"), "someone's file");
  std::set<std::string> expected = {"A.TMP", "B.TMP", "DIR", "TAKEN"};
  if (links) expected.insert({"DANGLING", "LINK"});
  EXPECT_EQ(s.Names(""), expected);
}

TYPED_TEST_P(DirectoryContract, NoOtherUserOpensANewFile) {
  NICKTOOL_SKIP_UNLESS(TypeParam::kNoOtherUser);
  auto& s = this->stage_;
  const auto directory = s.Open();
  NewFile made = directory->CreateNew("COPY.TMP");
  ASSERT_EQ(made.result, Creation::kCreated);
  ASSERT_EQ(made.file->WriteAt(0, "copy", 4), 4);
  ASSERT_TRUE(made.file->Close());
  const int answer = s.AsOtherUser([&] {
    const std::unique_ptr<Entry> entry = directory->OpenEntry("COPY.TMP");
    return (directory->OpenFile("COPY.TMP", OpenMode::kReadOnly) == nullptr) +
           (entry == nullptr ||
            entry->OpenAsFile(OpenMode::kReadWrite).file == nullptr);
  });
  EXPECT_EQ(answer, 2);
}

TYPED_TEST_P(DirectoryContract, CreationIsRefusedWhereTheUserMayNotWrite) {
  NICKTOOL_SKIP_UNLESS(TypeParam::kNoOtherUser);
  auto& s = this->stage_;
  s.MakeDirectory("LOCKED");
  NICKTOOL_SKIP_UNLESS(s.Protect("LOCKED"));
  const auto locked = s.Open()->OpenDirectory("LOCKED");
  ASSERT_NE(locked, nullptr);
  const int answer = s.AsOtherUser(
      [&] { return static_cast<int>(locked->CreateNew("COPY.TMP").result); });
  EXPECT_EQ(answer, static_cast<int>(Creation::kRefused));
  EXPECT_TRUE(s.Names("LOCKED").empty());
}

TYPED_TEST_P(DirectoryContract, CreationFailsInALostDirectory) {
  NICKTOOL_SKIP_UNLESS(TypeParam::kNoLostDirectory);
  auto& s = this->stage_;
  s.MakeDirectory("GONE");
  const auto gone = s.Open()->OpenDirectory("GONE");
  ASSERT_NE(gone, nullptr);
  s.LoseDirectory("GONE");
  const NewFile made = gone->CreateNew("COPY.TMP");
  EXPECT_EQ(made.result, Creation::kFailed);
  EXPECT_EQ(made.file, nullptr);
  EXPECT_EQ(s.Names(""), std::set<std::string>{});
}

TYPED_TEST_P(DirectoryContract, AProtectedFileIsNotWritten) {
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
    // Nor through a handle reopened from its entry.
    const std::unique_ptr<Entry> entry = directory->OpenEntry("USER.BBS");
    std::unique_ptr<File> reopened =
        entry ? entry->OpenAsFile(OpenMode::kReadWrite).file : nullptr;
    if (reopened) {
      refused +=
          !reopened->PrepareForWrites() || reopened->WriteAt(0, "X", 1) == 0;
    } else {
      ++refused;
    }
    std::unique_ptr<File> reader =
        directory->OpenFile("USER.BBS", OpenMode::kReadOnly);
    refused += reader != nullptr && ReadThrough(*reader) == "records";
    return refused;
  });
  EXPECT_EQ(answer, 3);
  EXPECT_EQ(s.Bytes("USER.BBS"), "records");
}

TYPED_TEST_P(DirectoryContract, RenameReplacesAFileOrALinkButNeverADirectory) {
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
    NewFile temp = directory->CreateNew("COPY.TMP");
    ASSERT_EQ(temp.result, Creation::kCreated);
    ASSERT_EQ(temp.file->WriteAt(0, "copy", 4), 4);
    ASSERT_TRUE(temp.file->Close());
    EXPECT_EQ(directory->Rename("COPY.TMP", c.target), c.replaced);
    if (c.replaced) {
      EXPECT_EQ(directory->Lookup(c.target, Follow::kNoFollow).kind,
                EntryKind::kRegular);
      EXPECT_EQ(s.Bytes(c.target), "copy");
    } else {
      EXPECT_EQ(directory->Lookup(c.target, Follow::kNoFollow).kind,
                EntryKind::kDirectory);
      EXPECT_EQ(s.Bytes("COPY.TMP"), "copy");
      EXPECT_TRUE(directory->Remove("COPY.TMP"));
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

TYPED_TEST_P(DirectoryContract, RemoveTakesAFileOrALinkAwayButNoDirectory) {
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

REGISTER_TYPED_TEST_SUITE_P(DirectoryContract,
                            ANewFileIsMadeOnlyUnderAFreeNameAndPrivate,
                            NoOtherUserOpensANewFile,
                            CreationIsRefusedWhereTheUserMayNotWrite,
                            CreationFailsInALostDirectory,
                            AProtectedFileIsNotWritten,
                            RenameReplacesAFileOrALinkButNeverADirectory,
                            RemoveTakesAFileOrALinkAwayButNoDirectory);

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_CONTRACT_DIRECTORY_CONTRACT_H_
