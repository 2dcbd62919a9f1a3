// SPDX-License-Identifier: MIT
// Whole-program tests on the in-memory system of the refusal line: each
// reason of the fixed list, with the directory and the writer it names, in
// the not-found message's place; and the cases that keep that message.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "cli/run.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr int64_t kBbs = 3000;        // the board's account and group
// Apart from kBbs itself, the one account in group kBbs. A group-writable directory therefore has
// a writer whom a board file of mode 0600 or 0640 does not let write.
constexpr int64_t kMember = 2000;     // in group kBbs
constexpr int64_t kNeighbour = 5000;  // in no group of the board
constexpr int64_t kNameless = 7000;   // an account with no name

struct Case {
  const char* what;
  // Runs once the accounts are in place and before the program starts, so a case adds its files,
  // mounts and refused operations on top of them.
  std::function<void(FakeSystem&)> stage;
  const char* command;
  std::string after_banner;
};

// Runs each case as root on the board's accounts and checks what follows
// the banner, and that nothing was written.
void ExpectLines(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new system for each case, since files, mounts and refusals staged by one would otherwise
    // still stand in the next.
    auto system = std::make_unique<FakeSystem>();
    system->current_user = 0;
    // The ids the account database knows. 7000 is here but has no entry in user_names, so a
    // message shows its number; 9999, used below, is in neither table, so its rights cannot be
    // judged at all.
    system->groups = {{kBbs, {kBbs}},
                      {kMember, {kMember, kBbs}},
                      {kNeighbour, {kNeighbour}},
                      {kNameless, {kNameless}}};
    system->user_names = {{kBbs, "bbs"}, {kNeighbour, "neighbour"}};
    system->group_names = {{kBbs, "bbs"}};
    c.stage(*system);
    system->command_line = c.command;
    RunProgram(*system);
    EXPECT_EQ(Unbroken(AfterBanner(system->output)), Unbroken(c.after_banner));
    EXPECT_TRUE(system->writes.empty());
  }
}

// The mode decides which writers a directory may have besides root: 0600 and 0640 leave writing to
// kBbs alone, 0660 adds kMember through the group.
FakeSystem::FakeFile BoardFile(unsigned mode) {
  return FakeSystem::OwnedFile(kBbs, kBbs, mode, SampleUserFile());
}

// Someone who may change a directory on the way but may not write the file itself makes the run
// refuse it. Several cases have two such writers or directories, which fixes the order they are
// reported in.
TEST(RefusalLineTest, NamesTheFirstDirectoryAndWriterThatFail) {
  ExpectLines({
      {"others may change a world-writable directory",
       [](FakeSystem& s) {
         s.files["DROP"] = FakeSystem::OwnedDirectory(0, 0, 0777);
         s.files["DROP/USER.BBS"] = BoardFile(0644);
       },
       "DROP/USER.BBS -CS",
       NotUsedMessage("DROP/USER.BBS", "others may change DROP")},
      {"the owner by name, before the group",
       [](FakeSystem& s) {
         // Both the owner and, through group write, kMember could change HOME while the file is
         // 0600. The expected line names the owner, so the owner is judged first.
         s.files["HOME"] = FakeSystem::OwnedDirectory(kNeighbour, kBbs, 0775);
         s.files["HOME/USER.BBS"] = BoardFile(0600);
       },
       "HOME/USER.BBS -SW",
       NotUsedMessage("HOME/USER.BBS", "neighbour may change HOME")},
      {"an owner the database names by number only",
       [](FakeSystem& s) {
         s.files["HOME"] = FakeSystem::OwnedDirectory(kNameless, 0, 0755);
         s.files["HOME/USER.BBS"] = BoardFile(0600);
       },
       "HOME/USER.BBS -SW",
       NotUsedMessage("HOME/USER.BBS", "7000 may change HOME")},
      {"a named user of the directory's list",
       [](FakeSystem& s) {
         s.files["BBS"] = FakeSystem::OwnedDirectory(0, 0, 0775);
         // With an access list the mode's group bits are the mask, not the group's rights: 0775
         // allows rwx, the owning group gets r-x, and user 5000 alone gains write.
         s.files["BBS"].access_list = "user:5000:rwx,group::r-x";
         s.files["BBS/USER.BBS"] = BoardFile(0660);
       },
       "BBS/USER.BBS -SW",
       NotUsedMessage("BBS/USER.BBS", "neighbour may change BBS")},
      {"a group, in the first directory whose writers fail",
       [](FakeSystem& s) {
         // Both directories fail: kMember may write /SRV through the group, and kNeighbour owns
         // /SRV/BBS. The outer one is reported, and as the group, not as its member.
         s.files["/SRV"] = FakeSystem::OwnedDirectory(0, kBbs, 02775);
         s.files["/SRV/BBS"] = FakeSystem::OwnedDirectory(kNeighbour, 0, 0755);
         s.files["/SRV/BBS/USER.BBS"] = BoardFile(0640);
       },
       "/SRV/BBS/USER.BBS -SW",
       NotUsedMessage("/SRV/BBS/USER.BBS", "group bbs may change /SRV")},
      {"an owner the database does not know",
       [](FakeSystem& s) {
         s.files["HOME"] = FakeSystem::OwnedDirectory(9999, 0, 0755);
         s.files["HOME/USER.BBS"] = BoardFile(0600);
       },
       "HOME/USER.BBS -SW",
       NotUsedMessage("HOME/USER.BBS", "who may change HOME cannot be told")},
      {"a file whose list cannot be read",
       [](FakeSystem& s) {
         // The directory passes, being writable by the board's account alone, so the refused read
         // of the file's list is the one thing left to stop the run.
         s.files["BBS"] = FakeSystem::OwnedDirectory(kBbs, kBbs, 0755);
         s.files["BBS/USER.BBS"] = BoardFile(0600);
         s.Refuse(OpKind::kReadAcl, "BBS/USER.BBS");
       },
       "BBS/USER.BBS -SW",
       NotUsedMessage("BBS/USER.BBS", "who may write it cannot be told")},
  });
}

TEST(RefusalLineTest, NamesTheOtherRulesOfThisProgram) {
  ExpectLines({
      {"names that differ only in case where others may change them",
       [](FakeSystem& s) {
         // The sticky bit keeps others from renaming or removing the board's file, so TMP is not
         // refused as DROP is with 0777. They can still add a twin name, which is what stops this
         // run.
         s.files["TMP"] = FakeSystem::OwnedDirectory(0, 0, 01777);
         s.files["TMP/USER.BBS"] = BoardFile(0600);
         s.files["TMP/user.bbs"] = BoardFile(0600);
       },
       "TMP/USER.BBS -CS",
       NotUsedMessage("TMP/USER.BBS",
                      "TMP holds names that differ only in case")},
      {"names that cannot be read where others may change them",
       [](FakeSystem& s) {
         s.files["TMP"] = FakeSystem::OwnedDirectory(0, 0, 01777);
         s.files["TMP/USER.BBS"] = BoardFile(0600);
         // Without the names a twin in the sticky directory cannot be ruled out, so the run
         // refuses the file.
         s.Refuse(OpKind::kNames, "TMP");
       },
       "TMP/USER.BBS -CS",
       NotUsedMessage("TMP/USER.BBS", "the names in TMP cannot be read")},
      {"another user's FUSE mount",
       [](FakeSystem& s) {
         s.files["MNT"] = FakeSystem::OwnedDirectory(0, 0, 0755);
         s.files["MNT/BBS"] = FakeSystem::OwnedDirectory(0, 0, 0755);
         // A volume unlike that of MNT makes MNT/BBS a mount point. Its owner and mode would pass,
         // so the refusal rests on fuse_mounts giving volume 2 to kNeighbour.
         s.files["MNT/BBS"].volume = 2;
         s.files["MNT/BBS/USER.BBS"] = BoardFile(0600);
         s.files["MNT/BBS/USER.BBS"].volume = 2;
         s.fuse_mounts[2] = kNeighbour;
       },
       "MNT/BBS/USER.BBS -SW",
       NotUsedMessage("MNT/BBS/USER.BBS", "MNT/BBS is another user's mount")},
      {"a mount in a directory others may change",
       [](FakeSystem& s) {
         s.files["BBS"] = FakeSystem::OwnedDirectory(kBbs, kBbs, 02775);
         s.files["BBS/USER.BBS"] = BoardFile(0660);
         // The group may write both directory and file, so the writers agree. The file's volume
         // differs from its directory's, which makes the file itself a mount point in a place
         // kMember may change.
         s.files["BBS/USER.BBS"].volume = 2;
       },
       "BBS/USER.BBS -SW",
       NotUsedMessage("BBS/USER.BBS",
                      "BBS/USER.BBS is a mount others could have placed")},
      {"a device, for a listing too",
       [](FakeSystem& s) { s.files["USER.BBS"] = FakeSystem::SpecialOf(); },
       "USER.BBS -L",
       NotUsedMessage("USER.BBS", "it is a device, pipe or socket")},
      {"the copy is the user file itself",
       [](FakeSystem& s) { s.files["USER.BBS"] = BoardFile(0600); },
       "USER.BBS --restore user.bbs",
       NotUsedMessage("USER.BBS", "it is the user file itself")},
      {"a copy the board's group may write",
       [](FakeSystem& s) {
         s.files["USER.BBS"] = BoardFile(0600);
         // The copy is held to the user file's writers: kMember may write COPY.BBS through 0664
         // but not USER.BBS at 0600, so restoring would let them choose its aliases.
         s.files["COPY.BBS"] =
             FakeSystem::OwnedFile(0, kBbs, 0664, SampleUserFile());
       },
       "USER.BBS --restore COPY.BBS",
       NotUsedMessage("COPY.BBS", "group bbs may write it")},
  });
}

TEST(RefusalLineTest, WhatTheOldToolReportedKeepsTheNotFoundMessage) {
  ExpectLines({
      {"a missing file", [](FakeSystem&) {}, "USER.BBS -CS",
       NotFoundMessage("USER.BBS")},
      {"a directory",
       [](FakeSystem& s) { s.files["USER.BBS"] = FakeSystem::DirectoryOf(); },
       "USER.BBS -SW", NotFoundMessage("USER.BBS")},
      {"a device on the way",
       [](FakeSystem& s) { s.files["DEV"] = FakeSystem::SpecialOf(); },
       "DEV/USER.BBS -SW", NotFoundMessage("DEV/USER.BBS")},
      {"no /proc in a directory others may change",
       [](FakeSystem& s) {
         // The directory and file modes agree, as both let the group write, so the refused
         // operation is what makes the difference here. The answer is the plain not-found message,
         // with no reason given.
         s.Refuse(OpKind::kAsFile);
         s.files["BBS"] = FakeSystem::OwnedDirectory(kBbs, kBbs, 02775);
         s.files["BBS/USER.BBS"] = BoardFile(0660);
       },
       "BBS/USER.BBS -SW", NotFoundMessage("BBS/USER.BBS")},
  });
}

}  // namespace
}  // namespace nicktool
