// SPDX-License-Identifier: MIT
// The mount rule over the facts a handle gives, and the later look at a
// name that keeps to it, on the in-memory system: a name on a FUSE mount
// of another user is never looked at beyond its mount.
#include "files/mount_rule.h"

#include <gtest/gtest.h>

#include "support/fake_files.h"
#include "support/fake_system.h"

namespace nicktool {
namespace {

// Both ids are nonzero and differ, so the superuser's exemption is exercised only by the case that
// passes 0 as the mounter.
constexpr int64_t kRunner = 4000;
constexpr int64_t kOther = 61001;

TEST(MayLookIntoTest, KeepsOutOfAnotherUsersFuseMountAndUnknownMounts) {
  // Mount 21 is where the directory lies; the cases set it against ids 30 and 72 to stand for
  // other mounts.
  const MountFacts kHere = {.table = MountTable::kRead, .id = 21};
  const MountFacts kHereUnread = {.table = MountTable::kUnreadable, .id = 21};
  // Id 0 with an unreadable table: used as `from`, it must not vouch for mount 21.
  const MountFacts kUnknown = {.table = MountTable::kUnreadable, .id = 0};
  const auto fuse = [](int64_t mounter) {
    return MountFacts{
        .table = MountTable::kRead, .id = 72, .fuse_mounter = mounter};
  };
  const struct {
    const char* what;
    MountFacts mount;
    // Points at the local facts above, which outlive the table; null stands for a start directory
    // or a parent.
    const MountFacts* from;
    bool admitted;
  } kCases[] = {
      {"the directory's own mount", kHere, &kHere, true},
      {"another mount, no FUSE", {MountTable::kRead, 30, {}}, &kHere, true},
      {"root's FUSE mount", fuse(0), &kHere, true},
      {"the runner's own FUSE mount", fuse(kRunner), &kHere, true},
      {"another user's FUSE mount", fuse(kOther), &kHere, false},
      {"a FUSE mount naming no mounter", fuse(-1), &kHere, false},
      {"another user's FUSE mount, at the start", fuse(kOther), nullptr, false},
      {"no table, the same mount", kHereUnread, &kHereUnread, true},
      {"no table, another mount",
       {MountTable::kUnreadable, 72, {}},
       &kHereUnread,
       false},
      {"no table, nothing known",
       {MountTable::kUnreadable, 0, {}},
       &kHereUnread,
       false},
      {"no table, from a directory of unknown mount", kHereUnread, &kUnknown,
       false},
      {"no table, at the start or a parent",
       {MountTable::kUnreadable, 72, {}},
       nullptr,
       true},
      {"no such mounts on the system",
       {MountTable::kNoUserMounts, 0, {}},
       &kHere,
       true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(MayLookInto(c.mount, c.from, kRunner), c.admitted) << c.what;
  }
}

TEST(LookWithinTest, ANameOnAMountKeptOutIsNotLookedAtBeyondItsMount) {
  // A board directory holding a file, and directories on a FUSE mount of
  // another user, of the runner, and on another disk.
  for (const bool table : {true, false}) {
    SCOPED_TRACE(table ? "with the mount table" : "without /proc");
    FakeSystem system;
    system.current_user = kRunner;
    system.files["BBS"] = FakeSystem::OwnedDirectory(kRunner, kRunner, 0755);
    system.files["BBS/USER.BAK"] =
        FakeSystem::OwnedFile(kRunner, kRunner, 0600, "copy");
    const struct {
      // The volume ties a directory to its mounter in `fuse_mounts`; DISK has no mounter and so
      // gets no entry there.
      const char* name;
      uint64_t volume;
      std::optional<int64_t> fuse_mounter;
    } kMounts[] = {{"BBS/THEIRS", 2, kOther},
                   {"BBS/OWN", 3, kRunner},
                   {"BBS/DISK", 4, std::nullopt}};
    for (const auto& m : kMounts) {
      system.files[m.name] = FakeSystem::DirectoryOf(kRunner);
      system.files[m.name].volume = m.volume;
      if (m.fuse_mounter) system.fuse_mounts[m.volume] = *m.fuse_mounter;
    }
    // With mount facts refused, ownership of a mount can no longer be shown, so even the runner's
    // own OWN and the plain DISK are expected to be kept out, while USER.BAK beside them still
    // passes.
    if (!table) system.Refuse(OpKind::kMount);
    const std::unique_ptr<Directory> bbs = MakeFakeDirectory(system, "BBS");
    const struct {
      const char* name;
      // A missing name is still an answer, kMissing, and is the same in both passes; only a
      // kept-out name gives nothing.
      std::optional<EntryKind> kind;  // nothing: kept out
    } kCases[] = {
        {"USER.BAK", EntryKind::kRegular},
        {"NOSUCH", EntryKind::kMissing},
        {"THEIRS", std::nullopt},
        {"OWN", table ? std::optional(EntryKind::kDirectory) : std::nullopt},
        {"DISK", table ? std::optional(EntryKind::kDirectory) : std::nullopt},
    };
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.name);
      const std::optional<EntryInfo> info = LookWithin(*bbs, c.name, kRunner);
      // Stops the test on a mismatch, so `*c.kind` below is read only when it holds a value.
      ASSERT_EQ(info.has_value(), c.kind.has_value());
      if (info) {
        EXPECT_EQ(info->kind, *c.kind);
      } else {
        // An empty result alone would not show that the entry was left alone; the log must also
        // hold no kEntryInfo call for that path, which proves the mount was judged before Info was
        // asked.
        EXPECT_EQ(CountOf(system.log, OpKind::kEntryInfo,
                          std::string("BBS/") + c.name),
                  0);
      }
    }
  }
}

}  // namespace
}  // namespace nicktool
