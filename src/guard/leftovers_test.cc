// SPDX-License-Identifier: MIT
// Unit tests of the clean-up on the in-memory system: what it does with
// each thing that can be at the backup's temporary name, with the older
// backup moved aside and with the older forms of the names, and what it
// answers. (How a run acts on its answer is tested on the whole program.)
#include "guard/leftovers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/command_path.h"
#include "files/user_file.h"
#include "support/fake_system.h"

namespace nicktool {
namespace {

constexpr char kTemporary[] = ".nicktool-USER.BAK.tmp";
constexpr char kRecords[] = "the records";
constexpr int64_t kBoard = 2000;

// The user file of the board's account, 0640, found for editing and locked
// as a writing run holds it.
struct Stage {
  FakeSystem fake;
  std::optional<FoundFile> found;

  Stage() {
    fake.groups = {{kBoard, {kBoard}}};
    fake.AddFile("USER.BBS", "user file");
    fake.files["USER.BBS"].mode = 0640;
  }

  TemporaryNameState Run() {
    if (!Find()) return TemporaryNameState::kFree;
    EXPECT_TRUE(found->file->LockForEditing());
    return RemoveLeftovers(fake, &*found);
  }
  // The same without the lock: where this run could not take it.
  TemporaryNameState RunUnlocked() {
    if (!Find()) return TemporaryNameState::kFree;
    return RemoveLeftovers(fake, &*found);
  }

 private:
  bool Find() {
    found =
        FindUserFile(fake, MakeCommandPath("USER.BBS"), FileUse::kEditing).file;
    EXPECT_TRUE(found.has_value());
    return found.has_value();
  }
};

// The bytes `file` reads now.
std::string Bytes(File& file) {
  char buffer[64] = {};
  const Result<int64_t> got = file.ReadAt(0, buffer, sizeof buffer);
  return got.ok() ? std::string(buffer, static_cast<size_t>(*got)) : "";
}

TEST(RemoveLeftoversTest, TakesAwayNamesAndWritesNothingItMayNotEmpty) {
  const auto copy = [](FakeSystem& s) {
    s.AddFile(kTemporary, kRecords);
    s.files[kTemporary].mode = 0600;
  };
  const auto theirs = [](FakeSystem& s) {
    s.files[kTemporary] = FakeSystem::OwnedFile(kBoard, kBoard, 0640, kRecords);
  };
  const auto unremovable = [](FakeSystem& s) {
    s.Refuse(OpKind::kRemove, kTemporary);
  };
  const struct {
    const char* what;
    std::function<void(FakeSystem&)> stage;
    TemporaryNameState state;
    bool name_stays;
    const char* bytes_after;  // of the file that was there; null for none
  } kCases[] = {
      {"nothing there", [](FakeSystem&) {}, TemporaryNameState::kFree, false,
       nullptr},
      {"a killed run's copy", copy, TemporaryNameState::kFree, false, kRecords},
      {"another user's file moved in", theirs, TemporaryNameState::kFree, false,
       kRecords},
      {"a pipe, never opened",
       [](FakeSystem& s) { s.files[kTemporary] = FakeSystem::SpecialOf(); },
       TemporaryNameState::kFree, false, nullptr},
      {"a link, the link itself",
       [](FakeSystem& s) {
         s.AddFile("OTHER", kRecords);
         s.files[kTemporary] = FakeSystem::LinkTo("OTHER");
       },
       TemporaryNameState::kFree, false, nullptr},
      {"a directory",
       [](FakeSystem& s) { s.files[kTemporary] = FakeSystem::DirectoryOf(); },
       TemporaryNameState::kStuck, true, nullptr},
      {"a second name of the user file",
       [](FakeSystem& s) {
         s.files["USER.BBS"].id = s.IdOf("USER.BBS");
         s.files[kTemporary] = s.files["USER.BBS"];
       },
       TemporaryNameState::kStuck, true, "user file"},
      {"unremovable: a killed run's copy is emptied",
       [&](FakeSystem& s) {
         copy(s);
         unremovable(s);
       },
       TemporaryNameState::kStuck, true, ""},
      {"unremovable: the user file owner's copy, run by the superuser",
       [&](FakeSystem& s) {
         theirs(s);
         s.files[kTemporary].mode = 0600;
         s.files["USER.BBS"].owner = kBoard;
         s.current_user = 0;
         unremovable(s);
       },
       TemporaryNameState::kStuck, true, ""},
      {"unremovable: another user's file",
       [&](FakeSystem& s) {
         theirs(s);
         unremovable(s);
       },
       TemporaryNameState::kStuck, true, kRecords},
      {"unremovable: more open than a backup may be",
       [&](FakeSystem& s) {
         copy(s);
         s.files[kTemporary].mode = 0644;
         unremovable(s);
       },
       TemporaryNameState::kStuck, true, kRecords},
      {"unremovable: a file with another name",
       [&](FakeSystem& s) {
         copy(s);
         s.files[kTemporary].id = s.IdOf(kTemporary);
         s.files["KEEP"] = s.files[kTemporary];
         unremovable(s);
       },
       TemporaryNameState::kStuck, true, kRecords},
      {"unremovable, and no /proc to reopen it by",
       [&](FakeSystem& s) {
         copy(s);
         unremovable(s);
         s.Refuse(OpKind::kAsFile, kTemporary);
       },
       TemporaryNameState::kStuck, true, kRecords},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Stage s;
    c.stage(s.fake);
    // Held open beforehand, as a board holds its mail file.
    std::unique_ptr<File> held;
    if (s.fake.files.count(kTemporary) != 0 &&
        s.fake.files[kTemporary].link.empty() &&
        !s.fake.files[kTemporary].special &&
        !s.fake.files[kTemporary].directory) {
      held = s.fake.Open(kTemporary, OpenMode::kReadOnly);
      ASSERT_NE(held, nullptr);
    }
    EXPECT_EQ(s.Run(), c.state);
    EXPECT_EQ(s.fake.files.count(kTemporary) != 0, c.name_stays);
    if (c.bytes_after != nullptr) {
      ASSERT_NE(held, nullptr);
      EXPECT_EQ(Bytes(*held), c.bytes_after);
    }
    EXPECT_EQ(s.fake.files["USER.BBS"].data, "user file");
    if (s.fake.files.count("OTHER") != 0) {
      EXPECT_EQ(s.fake.files["OTHER"].data, kRecords);
    }
    EXPECT_EQ(s.fake.special_opens, 0);
  }
}

TEST(RemoveLeftoversTest, ACopyAnotherRunHoldsIsLeftAndSaidToBeInUse) {
  // Another run, for another user file with the same backup (USER.OLD),
  // making its copy: the older backup it may have moved aside stays too.
  Stage s;
  s.fake.AddFile(kTemporary, kRecords);
  s.fake.AddFile(".nicktool-USER.BAK.old", "the older backup");
  std::unique_ptr<File> other = s.fake.Open(kTemporary, OpenMode::kReadWrite);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(other->LockForEditing());
  EXPECT_EQ(s.Run(), TemporaryNameState::kInUse);
  EXPECT_EQ(s.fake.files[kTemporary].data, kRecords);
  EXPECT_EQ(s.fake.files[".nicktool-USER.BAK.old"].data, "the older backup");
  EXPECT_EQ(StepOf(s.fake.log, OpKind::kRemove), 0);
}

TEST(RemoveLeftoversTest, NothingIsTakenAwayWhileAnotherRunHoldsTheUserFile) {
  // Another run holds the user file's lock and has just made its copy, not
  // yet locked: what lies beside the backup is that run's, and is left as
  // it is.
  Stage s;
  s.fake.AddFile(kTemporary, kRecords);
  s.fake.AddFile(".nicktool-USER.BAK.old", "the older backup");
  std::unique_ptr<File> other = s.fake.Open("USER.BBS", OpenMode::kReadOnly);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(other->LockForEditing());
  EXPECT_EQ(s.RunUnlocked(), TemporaryNameState::kFree);
  EXPECT_EQ(s.fake.files[kTemporary].data, kRecords);
  EXPECT_EQ(s.fake.files[".nicktool-USER.BAK.old"].data, "the older backup");
  EXPECT_EQ(StepOf(s.fake.log, OpKind::kRemove), 0);
}

TEST(RemoveLeftoversTest, WithoutLocksLeftoversAreTakenAwayAllTheSame) {
  // A file system without locks: no run can hold one, so the copy at the
  // temporary name is a killed run's as far as can be told.
  Stage s;
  s.fake.AddFile(kTemporary, kRecords);
  s.fake.When(OpKind::kLock, Answer::kFailed, "", EOPNOTSUPP);
  EXPECT_EQ(s.RunUnlocked(), TemporaryNameState::kFree);
  EXPECT_EQ(s.fake.files.count(kTemporary), 0u);
}

TEST(RemoveLeftoversTest, ACopysNameIsRemovedWhileItsLockIsHeld) {
  // Another run that comes for the copy's lock as its name is removed finds
  // it held: it cannot take the file up between the lock and the removal.
  Stage s;
  s.fake.AddFile(kTemporary, kRecords);
  std::optional<bool> other_locked;
  s.fake.answer = [&](const Op& op) {
    if (!other_locked && Matches(op, OpKind::kRemove, kTemporary)) {
      std::unique_ptr<File> other =
          s.fake.Open(kTemporary, OpenMode::kReadWrite);
      other_locked = other != nullptr && other->LockForEditing().ok();
    }
    return Reply{};
  };
  EXPECT_EQ(s.Run(), TemporaryNameState::kFree);
  ASSERT_TRUE(other_locked.has_value());
  EXPECT_FALSE(*other_locked);
  EXPECT_EQ(s.fake.files.count(kTemporary), 0u);
}

TEST(RemoveLeftoversTest, TheOlderBackupAsideAndOlderNamesGoWhereListed) {
  // The names only a listing finds go where the directory can be read; the
  // fixed names go either way. Other files' names stay.
  const char* const kFixed[] = {kTemporary, ".nicktool-USER.BAK.old"};
  const char* const kOlder[] = {".nicktool-backup-1-2-Ab3dE",
                                ".nicktool-backup-fe00-9-xyz",
                                ".nicktool-replaced-k1LLed.tmp"};
  const char* const kKept[] = {".nicktool-OTHER.BAK.tmp", ".nicktool-backup-",
                               "USER.BAK", ".nicktool-USER.BAK"};
  for (const bool listable : {true, false}) {
    SCOPED_TRACE(listable ? "names listed" : "names not listed (0300)");
    Stage s;
    for (const char* name : kFixed) s.fake.AddFile(name, kRecords);
    for (const char* name : kOlder) s.fake.AddFile(name, kRecords);
    for (const char* name : kKept) s.fake.AddFile(name, kRecords);
    if (!listable) s.fake.Refuse(OpKind::kNames);
    EXPECT_EQ(s.Run(), TemporaryNameState::kFree);
    for (const char* name : kFixed) {
      EXPECT_EQ(s.fake.files.count(name), 0u) << name;
    }
    for (const char* name : kOlder) {
      EXPECT_EQ(s.fake.files.count(name), listable ? 0u : 1u) << name;
    }
    for (const char* name : kKept) {
      EXPECT_EQ(s.fake.files[name].data, kRecords) << name;
    }
    EXPECT_EQ(s.fake.open_handles, 1);  // the user file's
  }
}

}  // namespace
}  // namespace nicktool
