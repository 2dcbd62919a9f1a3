// SPDX-License-Identifier: MIT
// The contract of entries and opens: an entry held as what it is without
// following it, a link's text read from its own handle, reopened only as
// the file or directory it is; lookups that follow a link only when asked;
// only an existing regular file opened, by each open the walk and the
// backup use, and whatever letter case the stage folds; the mount an entry
// lies on, and who mounted a FUSE file system.
#ifndef NICKTOOL_TESTS_CONTRACT_ENTRY_CONTRACT_H_
#define NICKTOOL_TESTS_CONTRACT_ENTRY_CONTRACT_H_

#include "contract/contract_stage.h"

namespace nicktool {

template <typename Stage>
class EntryContract : public StageTest<Stage> {};

TYPED_TEST_SUITE_P(EntryContract);

TYPED_TEST_P(EntryContract, AnEntryIsHeldAsWhatItIsWithoutFollowing) {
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
    Result<std::unique_ptr<Entry>> opened_entry = directory->OpenEntry(c.name);
    ASSERT_TRUE(opened_entry.ok());
    Entry& entry = **opened_entry;
    const EntryInfo info = entry.Info();
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.id, directory->Lookup(c.name, Follow::kNoFollow).id);
    const Result<std::string> text = entry.ReadLink();
    ASSERT_EQ(text.ok(), c.link != nullptr);
    if (text.ok()) {
      EXPECT_EQ(*text, c.link);
    }
    for (const OpenMode mode : {OpenMode::kReadOnly, OpenMode::kReadWrite}) {
      Result<std::unique_ptr<File>> reopened = entry.OpenAsFile(mode);
      EXPECT_FALSE(reopened.Is(IoFault::kNotOffered));
      ASSERT_EQ(reopened.ok(), c.kind == EntryKind::kRegular);
      if (!reopened.ok()) {
        // Nothing but a regular file is opened.
        EXPECT_EQ(reopened.error().fault, IoFault::kWrongKind);
        continue;
      }
      EXPECT_EQ((*reopened)->Info().id, info.id);
      EXPECT_EQ(ReadThrough(**reopened), "12345");
    }
    Result<std::unique_ptr<Directory>> opened = entry.OpenAsDirectory();
    ASSERT_EQ(opened.ok(), c.kind == EntryKind::kDirectory);
    if (opened.ok()) {
      EXPECT_EQ((*opened)->Info().id, info.id);
      EXPECT_EQ((*opened)->Lookup("INSIDE", Follow::kNoFollow).kind,
                EntryKind::kRegular);
    }
  }
  EXPECT_FALSE(directory->OpenEntry("NOSUCH").ok());
  // The held file is written through its reopened handle, and only there.
  Result<std::unique_ptr<File>> writable =
      (*directory->OpenEntry("FILE"))->OpenAsFile(OpenMode::kReadWrite);
  ASSERT_TRUE(writable.ok());
  (void)(*writable)->PrepareForWrites();
  EXPECT_TRUE((*writable)->WriteAt(0, "ab", 2));
  EXPECT_TRUE((*writable)->Close());
  EXPECT_EQ(s.Bytes("FILE"), "ab345");
}

TYPED_TEST_P(EntryContract, LookupFollowsALinkOnlyWhenAsked) {
  NICKTOOL_SKIP_IF_REASON(TypeParam::kNoLinks);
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
  // OpenFile and OpenDirectory follow a final link; the open that must not
  // (the open by name) refuses it.
  EXPECT_TRUE(directory->OpenFile("LINK", OpenMode::kReadOnly).ok());
  EXPECT_TRUE(directory->OpenDirectory("TO_DIR").ok());
  EXPECT_FALSE(directory->OpenFileByName("LINK", OpenMode::kReadOnly).ok());
  EXPECT_EQ(s.Bytes("FILE"), "12345");
}

TYPED_TEST_P(EntryContract, OnlyAnExistingRegularFileOpens) {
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
        Result<std::unique_ptr<File>> file =
            by_name ? directory->OpenFileByName(c.name, mode)
                    : directory->OpenFile(c.name, mode);
        ASSERT_EQ(file.ok(), c.opens);
        if (file.ok()) {
          EXPECT_EQ(ReadThrough(**file), "records");
        }
      }
    }
    const Result<std::unique_ptr<Entry>> entry = directory->OpenEntry(c.name);
    EXPECT_EQ(entry.ok() && (*entry)->OpenAsFile(OpenMode::kReadWrite).ok(),
              c.opens);
  }
  EXPECT_TRUE(directory->OpenDirectory("DIR").ok());
  EXPECT_FALSE(directory->OpenDirectory("USER.BBS").ok());
  EXPECT_FALSE(directory->OpenDirectory("NOSUCH").ok());
  // Nothing was made by any of it.
  EXPECT_EQ(s.Names(""), (std::set<std::string>{"DIR", "USER.BBS"}));
  // Listed whole each time it is asked: the reads share no offset.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const Result<std::vector<std::string>> names = directory->ReadNames();
    ASSERT_TRUE(names.ok());
    std::set<std::string> listed(names->begin(), names->end());
    listed.erase(".");
    listed.erase("..");
    EXPECT_EQ(listed, (std::set<std::string>{"DIR", "USER.BBS"}));
  }
}

TYPED_TEST_P(EntryContract, AnEntryIsNamedAsItsDirectoryListsIt) {
  auto& s = this->stage_;
  s.MakeFile("LONGUSERFILE.BBS", "long");
  s.MakeFile("USER.BBS", "short");
  const std::string short_name = s.ShortNameOf("LONGUSERFILE.BBS");
  const auto directory = s.Open();
  // Listed once with the short names the system keeps.
  const Result<std::vector<ListedName>> listed = directory->ReadListedNames();
  ASSERT_TRUE(listed.ok());
  std::map<std::string, std::string> short_names;
  for (const ListedName& entry : *listed) {
    if (entry.name != "." && entry.name != "..") {
      short_names[entry.name] = entry.short_name;
    }
  }
  EXPECT_EQ(short_names, (std::map<std::string, std::string>{
                             {"LONGUSERFILE.BBS", short_name},
                             {"USER.BBS", s.ShortNameOf("USER.BBS")}}));
  // Opened by any name the system finds it by, the entry is the same and
  // gives the name its directory lists it by.
  std::vector<std::string> spellings = {"LONGUSERFILE.BBS"};
  if (TypeParam::kNamesFoldCase) spellings.push_back("longuserfile.bbs");
  if (!short_name.empty()) spellings.push_back(short_name);
  const FileId id = directory->Lookup("LONGUSERFILE.BBS", Follow::kNoFollow).id;
  for (const std::string& spelling : spellings) {
    SCOPED_TRACE(spelling);
    const Result<std::unique_ptr<Entry>> entry = directory->OpenEntry(spelling);
    ASSERT_TRUE(entry.ok());
    EXPECT_EQ((*entry)->Info().id, id);
    EXPECT_EQ((*entry)->OwnName(), std::string("LONGUSERFILE.BBS"));
  }
}

TYPED_TEST_P(EntryContract, AnEntryLiesOnTheMountOfItsDirectory) {
  auto& s = this->stage_;
  s.MakeFile("FILE", "12345");
  s.MakeDirectory("DIR");
  const auto directory = s.Open();
  const MountFacts here = directory->Mount();
  EXPECT_EQ(here.table, TypeParam::kMountTable);
  EXPECT_FALSE(here.fuse_mounter);
  for (const char* name : {"FILE", "DIR"}) {
    SCOPED_TRACE(name);
    const MountFacts facts = (*directory->OpenEntry(name))->Mount();
    EXPECT_EQ(facts.table, here.table);
    EXPECT_EQ(facts.id, here.id);
    EXPECT_FALSE(facts.fuse_mounter);
  }
  EXPECT_EQ((*(*directory->OpenEntry("DIR"))->OpenAsDirectory())->Mount().id,
            here.id);
}

TYPED_TEST_P(EntryContract, AFuseMountTellsWhoMountedIt) {
  auto& s = this->stage_;
  // A mount point each: of a user's FUSE mount and of root's.
  NICKTOOL_SKIP_IF_REASON(s.MakeMount("THEIRS", 61001));
  NICKTOOL_SKIP_IF_REASON(s.MakeMount("ROOTS", 0));
  const auto directory = s.Open();
  const MountFacts here = directory->Mount();
  const MountFacts theirs = (*directory->OpenEntry("THEIRS"))->Mount();
  const MountFacts roots = (*directory->OpenEntry("ROOTS"))->Mount();
  for (const MountFacts& facts : {theirs, roots}) {
    EXPECT_EQ(facts.table, MountTable::kRead);
    EXPECT_NE(facts.id, here.id);
  }
  EXPECT_NE(theirs.id, roots.id);
  EXPECT_EQ(theirs.fuse_mounter, 61001);
  EXPECT_EQ(roots.fuse_mounter, 0);
}

TYPED_TEST_P(EntryContract, AFailedOpenTellsTheSystemsError) {
  auto& s = this->stage_;
  s.MakeFile("USER.BBS", "records");
  const auto directory = s.Open();
  // A missing name, by each open and the look the walk and the backup use:
  // the system's own "no such file", on the name asked.
  const auto missing = [](const IoError& error, IoOp op) {
    EXPECT_EQ(error.op, op);
    EXPECT_EQ(error.fault, IoFault::kFailed);
    EXPECT_EQ(error.code, TypeParam::kNoSuchFile);
    EXPECT_EQ(error.path, "NOSUCH");
  };
  for (const OpenMode mode : {OpenMode::kReadOnly, OpenMode::kReadWrite}) {
    const Result<std::unique_ptr<File>> file =
        directory->OpenFile("NOSUCH", mode);
    ASSERT_FALSE(file.ok());
    missing(file.error(), IoOp::kOpen);
    const Result<std::unique_ptr<File>> by_name =
        directory->OpenFileByName("NOSUCH", mode);
    ASSERT_FALSE(by_name.ok());
    missing(by_name.error(), IoOp::kOpen);
  }
  const Result<std::unique_ptr<Entry>> entry = directory->OpenEntry("NOSUCH");
  ASSERT_FALSE(entry.ok());
  missing(entry.error(), IoOp::kOpen);
  const Result<std::unique_ptr<Directory>> opened =
      directory->OpenDirectory("NOSUCH");
  ASSERT_FALSE(opened.ok());
  missing(opened.error(), IoOp::kOpen);
  const EntryInfo looked = directory->Lookup("NOSUCH", Follow::kNoFollow);
  EXPECT_EQ(looked.kind, EntryKind::kMissing);
  ASSERT_TRUE(looked.error);
  missing(*looked.error, IoOp::kLookUp);
  EXPECT_NE(SystemErrorText(*looked.error), "");

  // A file the system will not open for this user: the system's refusal
  // (access denied; under Wine, which enforces no access lists, another
  // handle's sharing).
  NICKTOOL_SKIP_IF_REASON(s.Forbid("USER.BBS"));
  const int answer = s.AsOtherUser([&] {
    const Result<std::unique_ptr<File>> file =
        directory->OpenFile("USER.BBS", OpenMode::kReadOnly);
    if (file.ok() || file.error().op != IoOp::kOpen ||
        file.error().path != "USER.BBS") {
      return 0;
    }
    return static_cast<int>(file.error().code);
  });
  EXPECT_EQ(answer, TypeParam::kRefusedOpen);
}

REGISTER_TYPED_TEST_SUITE_P(
    EntryContract, AnEntryIsHeldAsWhatItIsWithoutFollowing,
    LookupFollowsALinkOnlyWhenAsked, OnlyAnExistingRegularFileOpens,
    AnEntryIsNamedAsItsDirectoryListsIt, AnEntryLiesOnTheMountOfItsDirectory,
    AFuseMountTellsWhoMountedIt, AFailedOpenTellsTheSystemsError);

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_CONTRACT_ENTRY_CONTRACT_H_
