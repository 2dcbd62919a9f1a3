// SPDX-License-Identifier: MIT
// Unit tests of the temporary file on the in-memory system: what a commit
// leaves under the target's name, and that whatever is not committed is
// emptied and taken away, or left empty where it cannot be removed.
#include "guard/temporary_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_system.h"

namespace nicktool {
namespace {

constexpr char kTarget[] = "USER.BAK";
constexpr char kEarlier[] = "the earlier backup";
constexpr char kCopy[] = "the new copy";

// A temporary file made in the fake's start directory, holding kCopy.
struct Stage {
  FakeSystem fake;
  std::unique_ptr<Directory> directory;
  std::string name;
  std::optional<TemporaryFile> temp;

  Stage() {
    fake.AddFile(kTarget, kEarlier);
    std::string_view rest;
    directory = fake.OpenStart("", &rest).value_or(nullptr);
    name = ".nicktool-USER.BAK.tmp";
    temp.emplace(*directory, name,
                 directory->CreateNew(name).value_or(nullptr));
    const int64_t length = sizeof(kCopy) - 1;
    EXPECT_TRUE(temp->file().WriteAt(0, kCopy, length));
  }

  // The number the next file operation will have.
  int64_t NextStep() const { return static_cast<int64_t>(fake.log.size()) + 1; }
};

TEST(TemporaryFileTest, OnlyACommitGivesTheCopyTheTargetsName) {
  const struct {
    const char* what;
    std::function<void(Stage&)> before;
    std::optional<CommitResult> commit;  // none: dropped uncommitted
    const char* target_after;
    const char* temp_after;  // null: its name removed
  } kCases[] = {
      {"dropped", {}, std::nullopt, kEarlier, nullptr},
      {"dropped where removal is refused",
       [](Stage& s) { s.fake.Refuse(OpKind::kRemove); }, std::nullopt, kEarlier,
       ""},
      {"committed", {}, CommitResult::kDone, kCopy, nullptr},
      {"committed, made durable by the file system's sync",
       [](Stage& s) { s.fake.Refuse(OpKind::kDirSync); }, CommitResult::kDone,
       kCopy, nullptr},
      {"committed, but neither sync went",
       [](Stage& s) {
         s.fake.Refuse(OpKind::kDirSync);
         s.fake.Refuse(OpKind::kSyncFs);
       },
       CommitResult::kNotDurable, kCopy, nullptr},
      {"a copy not on disk does not take the name",
       [](Stage& s) { s.fake.FailAt(s.NextStep()); }, CommitResult::kNotRenamed,
       kEarlier, nullptr},
      {"the rename refused", [](Stage& s) { s.fake.Refuse(OpKind::kRename); },
       CommitResult::kNotRenamed, kEarlier, nullptr},
      {"the rename and the removal refused",
       [](Stage& s) {
         s.fake.Refuse(OpKind::kRename);
         s.fake.Refuse(OpKind::kRemove);
       },
       CommitResult::kNotRenamed, kEarlier, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Stage s;
    if (c.before) c.before(s);
    if (c.commit) {
      EXPECT_EQ(s.temp->Commit(kTarget, FakeSystem::kUser), *c.commit);
    }
    s.temp.reset();
    EXPECT_EQ(s.fake.open_handles, 0);
    ASSERT_EQ(s.fake.files.count(kTarget), 1u);
    EXPECT_EQ(s.fake.files[kTarget].data, c.target_after);
    ASSERT_EQ(s.fake.files.count(s.name), c.temp_after != nullptr ? 1u : 0u);
    if (c.temp_after != nullptr) {
      EXPECT_EQ(s.fake.files[s.name].data, c.temp_after);
    }
  }
}

TEST(TemporaryFileTest, TheCopyIsOnDiskBeforeItTakesTheName) {
  Stage s;
  const int64_t first = s.NextStep();
  ASSERT_EQ(s.temp->Commit(kTarget, FakeSystem::kUser), CommitResult::kDone);
  std::vector<std::pair<OpKind, std::string>> done;
  for (size_t i = static_cast<size_t>(first) - 1; i < s.fake.log.size(); ++i) {
    done.emplace_back(s.fake.log[i].kind, s.fake.log[i].name);
  }
  // Synced, its name checked to be still its own (held as an entry, its
  // mount judged first), renamed, the rename synced.
  EXPECT_EQ(done, (std::vector<std::pair<OpKind, std::string>>{
                      {OpKind::kSync, s.name},
                      {OpKind::kEntry, s.name},
                      {OpKind::kMount, ""},
                      {OpKind::kMount, s.name},
                      {OpKind::kEntryInfo, s.name},
                      {OpKind::kInfo, s.name},
                      {OpKind::kRename, s.name},
                      {OpKind::kDirSync, ""},
                      {OpKind::kClose, s.name}}));
  EXPECT_EQ(s.fake.log[static_cast<size_t>(first) + 5].to, kTarget);
}

TEST(TemporaryFileTest, NoMemoryForTheRemovalLeavesItEmpty) {
  Stage s;
  // Emptied, synced, closed; the removal then runs out of memory.
  s.fake.at_step[s.NextStep() + 3] = [](FakeSystem&) {
    throw std::bad_alloc();
  };
  EXPECT_NO_THROW(s.temp.reset());
  EXPECT_EQ(s.fake.open_handles, 0);
  ASSERT_EQ(s.fake.files.count(s.name), 1u);
  EXPECT_EQ(s.fake.files[s.name].data, "");
}

}  // namespace
}  // namespace nicktool
