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
    Result<std::unique_ptr<File>> made = directory->CreateNew(name);
    ASSERT_TRUE(made.ok());
    EXPECT_EQ((*made)->Size(), 0);
    const EntryInfo info = (*made)->Info();
    EXPECT_EQ(info.id, directory->Lookup(name, Follow::kNoFollow).id);
    // Only its owner may read or write it (no bits where the system keeps
    // none).
    EXPECT_EQ(info.mode & 077, 0u);
    EXPECT_TRUE((*made)->WriteAt(0, "copy", 4));
    EXPECT_TRUE((*made)->Close());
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
    const Result<std::unique_ptr<File>> again = directory->CreateNew(c.name);
    EXPECT_TRUE(again.Is(IoFault::kExists));
  }
  EXPECT_EQ(s.Bytes("A.TMP"), "copy");
  EXPECT_EQ(s.Bytes("TAKEN"), "someone's file");
  std::set<std::string> expected = {"A.TMP", "B.TMP", "DIR", "TAKEN"};
  if (links) expected.insert({"DANGLING", "LINK"});
  EXPECT_EQ(s.Names(""), expected);
}

TYPED_TEST_P(DirectoryContract, NoOtherUserOpensANewFile) {
  NICKTOOL_SKIP_IF_REASON(TypeParam::kNoOtherUser);
  auto& s = this->stage_;
  const auto directory = s.Open();
  Result<std::unique_ptr<File>> made = directory->CreateNew("COPY.TMP");
  ASSERT_TRUE(made.ok());
  ASSERT_TRUE((*made)->WriteAt(0, "copy", 4));
  ASSERT_TRUE((*made)->Close());
  const int answer = s.AsOtherUser([&] {
    const Result<std::unique_ptr<Entry>> entry =
        directory->OpenEntry("COPY.TMP");
    return !directory->OpenFile("COPY.TMP", OpenMode::kReadOnly).ok() +
           (!entry.ok() || !(*entry)->OpenAsFile(OpenMode::kReadWrite).ok());
  });
  EXPECT_EQ(answer, 2);
}

TYPED_TEST_P(DirectoryContract, CreationIsRefusedWhereTheUserMayNotWrite) {
  NICKTOOL_SKIP_IF_REASON(TypeParam::kNoOtherUser);
  auto& s = this->stage_;
  s.MakeDirectory("LOCKED");
  NICKTOOL_SKIP_IF_REASON(s.Protect("LOCKED"));
  const auto locked = s.Open()->OpenDirectory("LOCKED");
  ASSERT_TRUE(locked.ok());
  const int answer = s.AsOtherUser(
      [&] { return (*locked)->CreateNew("COPY.TMP").Is(IoFault::kRefused); });
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(s.Names("LOCKED").empty());
}

TYPED_TEST_P(DirectoryContract, CreationFailsInALostDirectory) {
  NICKTOOL_SKIP_IF_REASON(TypeParam::kNoLostDirectory);
  auto& s = this->stage_;
  s.MakeDirectory("GONE");
  const auto gone = s.Open()->OpenDirectory("GONE");
  ASSERT_TRUE(gone.ok());
  s.LoseDirectory("GONE");
  const Result<std::unique_ptr<File>> made = (*gone)->CreateNew("COPY.TMP");
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error().fault, IoFault::kFailed);
  EXPECT_EQ(made.error().code, TypeParam::kNoSuchFile);
  EXPECT_EQ(s.Names(""), std::set<std::string>{});
}

TYPED_TEST_P(DirectoryContract, AProtectedFileIsNotWritten) {
  auto& s = this->stage_;
  s.MakeFile("USER.BBS", "records");
  NICKTOOL_SKIP_IF_REASON(s.Protect("USER.BBS"));
  const auto directory = s.Open();
  const int answer = s.AsOtherUser([&] {
    int refused = 0;
    // Some systems open it for reading and refuse the writes; none writes.
    if (Result<std::unique_ptr<File>> f =
            directory->OpenFile("USER.BBS", OpenMode::kReadWrite);
        f.ok()) {
      (void)(*f)->PrepareForWrites();
      refused += !(*f)->WriteAt(0, "X", 1).ok();
    } else {
      ++refused;
    }
    // Nor through a handle reopened from its entry.
    const Result<std::unique_ptr<Entry>> entry =
        directory->OpenEntry("USER.BBS");
    std::unique_ptr<File> reopened =
        entry.ok()
            ? (*entry)->OpenAsFile(OpenMode::kReadWrite).value_or(nullptr)
            : nullptr;
    if (reopened) {
      refused +=
          !reopened->PrepareForWrites() || !reopened->WriteAt(0, "X", 1).ok();
    } else {
      ++refused;
    }
    Result<std::unique_ptr<File>> reader =
        directory->OpenFile("USER.BBS", OpenMode::kReadOnly);
    refused += reader.ok() && ReadThrough(**reader) == "records";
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
  Result<std::unique_ptr<File>> held =
      directory->OpenFile("USER.BAK", OpenMode::kReadOnly);
  ASSERT_TRUE(held.ok());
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
    Result<std::unique_ptr<File>> temp = directory->CreateNew("COPY.TMP");
    ASSERT_TRUE(temp.ok());
    ASSERT_TRUE((*temp)->WriteAt(0, "copy", 4));
    ASSERT_TRUE((*temp)->Close());
    EXPECT_EQ(directory->Rename("COPY.TMP", c.target).ok(), c.replaced);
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
  const Status missing = directory->Rename("NOSUCH", "NEW.BAK");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, TypeParam::kNoSuchFile);
  EXPECT_EQ(missing.error().path, "NOSUCH");
  EXPECT_EQ(s.Bytes("NEW.BAK"), "copy");
  EXPECT_TRUE(directory->Sync());
  // The stage's own answer for the replaced file still held open: it keeps
  // its bytes (POSIX), or it was emptied so that no copy of them outlives
  // the replacement, its moved-aside name going with its last handle
  // (Windows).
  EXPECT_EQ(ReadThrough(**held),
            TypeParam::kReplacedOpenFileKeepsBytes ? "an older backup" : "");
  EXPECT_TRUE((*held)->Close());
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
  Result<std::unique_ptr<File>> held =
      directory->OpenFile("HELD", OpenMode::kReadOnly);
  ASSERT_TRUE(held.ok());
  EXPECT_TRUE(directory->Remove("TEMP"));
  const Status again = directory->Remove("TEMP");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().op, IoOp::kRemove);
  EXPECT_EQ(again.error().code, TypeParam::kNoSuchFile);
  // A file the program holds open (shared for deletion) goes too, and its
  // handle still reads it.
  EXPECT_TRUE(directory->Remove("HELD"));
  EXPECT_EQ(ReadThrough(**held), "held open");
  if (links) {
    EXPECT_TRUE(directory->Remove("LINK"));
  }
  EXPECT_FALSE(directory->Remove("DIR"));
  EXPECT_EQ(directory->Lookup("TEMP", Follow::kNoFollow).kind,
            EntryKind::kMissing);
  EXPECT_EQ(s.Bytes("VICTIM"), "stays");
  EXPECT_TRUE((*held)->Close());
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
