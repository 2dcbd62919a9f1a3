// SPDX-License-Identifier: MIT
// Whole-program tests on the in-memory system of what a backup leaves
// beside it and what the next writing run does with it: a killed run's copy
// taken away by name whatever became of the user file and where the names
// cannot be listed; files moved in under those names keeping their bytes;
// two runs whose user files share one backup; a copy whose name another
// file took; and a pipe exchanged with those names at every operation,
// never opened.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/run.h"
#include "support/fake_disk.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

using Files = std::map<std::string, FakeSystem::FakeFile>;

constexpr int64_t kBoard = 3000;   // the board's account and group
constexpr int64_t kMember = 2000;  // a member of the board's group
constexpr char kUserFile[] = "BBS/USER.BBS";
constexpr char kBackup[] = "BBS/USER.BAK";
constexpr char kTemporary[] = "BBS/.nicktool-USER.BAK.tmp";

// The board's directory, open to its group, with the board's user file and
// an older backup, run by the superuser.
void StageBoard(FakeSystem& system) {
  system.current_user = 0;
  system.groups = {{kBoard, {kBoard}}, {kMember, {kMember, kBoard}}};
  system.files["BBS"] = FakeSystem::OwnedDirectory(kBoard, kBoard, 02775);
  system.files[kUserFile] =
      FakeSystem::OwnedFile(kBoard, kBoard, 0660, SampleUserFile());
  system.files[kBackup] =
      FakeSystem::OwnedFile(kBoard, kBoard, 0660, "an older backup");
}

// The names beside the backup that begin as the program's temporary files'
// do, in every form.
std::vector<std::string> Leftovers(const Files& files) {
  std::vector<std::string> names;
  for (const auto& [name, file] : files) {
    if (name.starts_with("BBS/.nicktool-")) names.push_back(name);
  }
  return names;
}

// Moves the stored name `from` to `to`, as a rename by its owner does.
void Move(FakeSystem& system, const std::string& from, const std::string& to) {
  system.files[to] = system.files[from];
  system.files.erase(from);
}

TEST(KilledCopyTest, TheNextWritingRunRemovesItWhateverBecameOfTheUserFile) {
  // A clearing run killed at every operation from the copy's creation to
  // its rename; then the board replaces its file (a new file renamed over
  // the old), or the next run cannot list the directory (0300, a sysop who
  // is not root), or nothing changes.
  FakeSystem clean;
  StageBoard(clean);
  clean.command_line = std::string(kUserFile) + " -CS";
  RunProgram(clean);
  const int64_t created = StepOf(clean.log, OpKind::kCreate);
  const int64_t renamed = StepOf(clean.log, OpKind::kRename);
  ASSERT_LT(0, created);
  ASSERT_LT(created, renamed);
  const struct {
    const char* what;
    std::function<void(FakeSystem&)> after;
  } kAfters[] = {
      {"the user file as it was", [](FakeSystem&) {}},
      {"the board replaced its file",
       [](FakeSystem& s) { s.ReplaceFile(kUserFile, SampleUserFile()); }},
      {"a directory whose names cannot be listed, run by its owner",
       [](FakeSystem& s) {
         s.current_user = kBoard;
         s.files["BBS"].mode = 0300;
         s.Refuse(OpKind::kNames, "BBS");
       }},
  };
  int killed_with_a_copy = 0;
  for (int64_t k = created + 1; k <= renamed; ++k) {
    FakeSystem killed;
    StageBoard(killed);
    killed.command_line = clean.command_line;
    killed.crash_at = k;
    RunProgram(killed);
    const Files left = killed.Crashed().Killed();
    ASSERT_FALSE(Leftovers(left).empty()) << "killed at " << k;
    ++killed_with_a_copy;
    for (const auto& a : kAfters) {
      for (const char* code : {"-SW", "-CS", "--restore BBS/USER.BAK", "-L"}) {
        SCOPED_TRACE(::testing::Message()
                     << "killed at " << k << ", " << a.what << ", " << code);
        FakeSystem next;
        StageBoard(next);  // root's run, as the one killed
        next.files = left;
        a.after(next);
        next.command_line = std::string(kUserFile) + " " + code;
        RunProgram(next);
        if (std::string(code) == "-L") {
          EXPECT_EQ(Leftovers(next.files), Leftovers(left));
        } else {
          EXPECT_TRUE(Leftovers(next.files).empty())
              << Leftovers(next.files).front();
        }
      }
    }
  }
  EXPECT_GT(killed_with_a_copy, 0);
}

TEST(KilledCopyTest, OneWhoseNameCannotBeRemovedIsEmptiedAndCopiedAround) {
  // A directory that refuses removals (append-only): the copy a killed run
  // left is emptied, and the backup is copied into the older one in place.
  FakeSystem fake;
  StageBoard(fake);
  fake.files[kTemporary] =
      FakeSystem::OwnedFile(0, 0, 0600, "a killed run's copy");
  fake.Refuse(OpKind::kRemove, kTemporary);
  fake.command_line = std::string(kUserFile) + " -CS";
  RunProgram(fake);
  EXPECT_NE(fake.output.find("cleared 1 aliases."), std::string::npos)
      << fake.output;
  EXPECT_EQ(fake.files[kTemporary].data, "");
  EXPECT_EQ(fake.files[kBackup].data, SampleUserFile());
}

TEST(MovedInFileTest, AFileMovedInUnderALeftoversNameKeepsItsBytes) {
  // A member of the board's group moves the board's mail file and a file of
  // root's into the board's directory under the names a leftover has, in
  // its older form too; a board process holds the mail file open.
  for (const bool mail_at_temporary : {false, true}) {
    for (const char* code : {"-SW", "-CS"}) {
      SCOPED_TRACE(::testing::Message()
                   << (mail_at_temporary ? "mail" : "root's file")
                   << " at the temporary name, " << code);
      FakeSystem fake;
      StageBoard(fake);
      // The older form: the user file's device and inode in hexadecimal.
      char older_form[64];
      std::snprintf(older_form, sizeof older_form,
                    "BBS/.nicktool-backup-1-%llx-x",
                    static_cast<unsigned long long>(fake.IdOf(kUserFile)));
      const std::string mail_name = mail_at_temporary ? kTemporary : older_form;
      const std::string config_name =
          mail_at_temporary ? older_form : kTemporary;
      fake.files["BBS/msgs"] =
          FakeSystem::OwnedDirectory(kBoard, kBoard, 02775);
      fake.files["BBS/msgs/MAIL.DAT"] =
          FakeSystem::OwnedFile(kBoard, kBoard, 0660, "the board's mail");
      fake.files["ROOT.CFG"] = FakeSystem::OwnedFile(0, 0, 0600, "root's");
      const std::unique_ptr<File> board =
          fake.Open("BBS/msgs/MAIL.DAT", OpenMode::kReadWrite);
      const std::unique_ptr<File> config =
          fake.Open("ROOT.CFG", OpenMode::kReadOnly);
      ASSERT_NE(board, nullptr);
      ASSERT_NE(config, nullptr);
      Move(fake, "BBS/msgs/MAIL.DAT", mail_name);
      Move(fake, "ROOT.CFG", config_name);
      fake.command_line = std::string(kUserFile) + " " + code;
      RunProgram(fake);
      EXPECT_NE(fake.output.find("Found "), std::string::npos) << fake.output;
      char read[64] = {};
      EXPECT_EQ(
          std::string(read, board->ReadAt(0, read, sizeof read).value_or(0)),
          "the board's mail");
      EXPECT_EQ(
          std::string(read, config->ReadAt(0, read, sizeof read).value_or(0)),
          "root's");
      // Their names were taken away; what the others hold is as it was.
      EXPECT_EQ(fake.files.count(older_form), 0u);
    }
  }
}

TEST(SharedBackupTest, ARunMeetingAnotherRunsCopyForItsBackupWritesNothing) {
  // USER.BBS and USER.OLD share USER.BAK. The run for USER.OLD is making
  // its copy, holding its lock, from before this run, from just before this
  // run's own copy is made (after the clean-up), or from between this run's
  // creation of its copy and its lock on it (having found it first).
  enum class Since { kBefore, kOwnCreation, kOwnLock };
  const struct {
    const char* what;
    Since since;
  } kCases[] = {{"found by the clean-up", Since::kBefore},
                {"made just before this run's", Since::kOwnCreation},
                {"this run's copy locked first", Since::kOwnLock}};
  for (const auto& c : kCases) {
    for (const char* code : {"-CS", "-C", "-LSC", "-SW"}) {
      if (c.since != Since::kBefore && std::string(code) == "-SW") continue;
      SCOPED_TRACE(::testing::Message() << c.what << ", " << code);
      const auto stage = [&](FakeSystem& s) {
        StageBoard(s);
        s.stdin_redirected = false;  // -C's window runs out
        s.AddFile("BBS/USER.OLD", SampleUserFile());
        s.command_line = std::string(kUserFile) + " " + code;
      };
      FakeSystem clean;
      stage(clean);
      RunProgram(clean);
      FakeSystem fake;
      stage(fake);
      // The other run's handle on its copy, holding its lock.
      std::unique_ptr<File> other;
      const auto hold = [&](FakeSystem& f) {
        if (f.files.count(kTemporary) == 0) {
          f.files[kTemporary] =
              FakeSystem::OwnedFile(0, kBoard, 0600, "USER.OLD's copy");
        }
        other = f.Open(kTemporary, OpenMode::kReadWrite);
        ASSERT_NE(other, nullptr);
        ASSERT_TRUE(other->LockForEditing());
      };
      switch (c.since) {
        case Since::kBefore:
          hold(fake);
          break;
        case Since::kOwnCreation:
          fake.at_step[StepOf(clean.log, OpKind::kCreate)] = hold;
          break;
        case Since::kOwnLock:
          fake.at_step[StepOf(clean.log, OpKind::kLock, kTemporary)] = hold;
          break;
      }
      RunProgram(fake);
      ASSERT_NE(other, nullptr);
      if (std::string(code) == "-SW") {
        // The other writing options leave it and go on.
        EXPECT_NE(fake.output.find("Found "), std::string::npos);
        EXPECT_FALSE(fake.writes.empty());
        EXPECT_EQ(fake.files[kTemporary].data, "USER.OLD's copy");
        continue;
      }
      EXPECT_EQ(AfterBanner(fake.output),
                "ERROR: File BBS/USER.BAK is being changed by another "
                "run.\r\n\r\n");
      EXPECT_TRUE(fake.writes.empty());
      EXPECT_EQ(fake.files[kUserFile].data, SampleUserFile());
      EXPECT_EQ(fake.files[kBackup].data, "an older backup");
      // The other run's copy is its own to finish and take away.
      EXPECT_EQ(StepOf(fake.log, OpKind::kRemove, kTemporary), 0);
    }
  }
}

TEST(SharedBackupTest, ACopyWhoseNameAnotherFileTookIsNeverTheBackup) {
  // Between the copy and its rename another file takes the temporary name:
  // neither becomes the backup, and that file is left where it is.
  FakeSystem clean;
  StageBoard(clean);
  clean.command_line = std::string(kUserFile) + " -CS";
  RunProgram(clean);
  FakeSystem fake;
  StageBoard(fake);
  fake.at_step[StepOf(clean.log, OpKind::kSync, kTemporary)] =
      [](FakeSystem& s) {
        s.Exchange(kTemporary, "BBS/STRAY");
        s.files[kTemporary] =
            FakeSystem::OwnedFile(kMember, kBoard, 0660, "someone's file");
      };
  fake.command_line = clean.command_line;
  RunProgram(fake);
  EXPECT_NE(fake.output.find("cleared "), std::string::npos) << fake.output;
  EXPECT_EQ(fake.files[kBackup].data, "an older backup");
  EXPECT_EQ(fake.files[kTemporary].data, "someone's file");
  EXPECT_EQ(fake.open_handles, 0);
}

TEST(LeftoverPipeTest, APipeExchangedWithTheBackupsNamesIsNeverOpened) {
  // A pipe exchanged with the temporary name (where a killed run's copy
  // lies) or with the backup (copied into in place, in a directory that
  // refuses new files) before any one operation of the run.
  const struct {
    const char* what;
    const char* name;
    bool in_place;
  } kCases[] = {
      {"the temporary name", kTemporary, false},
      {"the backup, copied into in place", kBackup, true},
  };
  for (const auto& c : kCases) {
    const auto stage = [&](FakeSystem& s) {
      StageBoard(s);
      s.files["BBS/PIPE"] = FakeSystem::SpecialOf(kMember);
      if (!c.in_place) {
        s.files[kTemporary] =
            FakeSystem::OwnedFile(0, 0, 0600, "a killed run's copy");
      } else {
        s.Refuse(OpKind::kCreate);
      }
    };
    FakeSystem clean;
    stage(clean);
    clean.command_line = std::string(kUserFile) + " -CS";
    RunProgram(clean);
    for (int64_t k = 1; k <= static_cast<int64_t>(clean.log.size()); ++k) {
      for (const char* code : {"-CS", "-SW"}) {
        SCOPED_TRACE(::testing::Message()
                     << c.what << ", exchanged at " << k << ", " << code);
        FakeSystem fake;
        stage(fake);
        fake.at_step[k] = [&](FakeSystem& s) {
          s.Exchange(c.name, "BBS/PIPE");
        };
        fake.command_line = std::string(kUserFile) + " " + code;
        RunProgram(fake);
        EXPECT_EQ(fake.special_opens, 0);
      }
    }
  }
}

}  // namespace
}  // namespace nicktool
