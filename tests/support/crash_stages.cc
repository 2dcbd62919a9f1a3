// SPDX-License-Identifier: MIT
// The crash sweep's stages and the user files they start from.
#include "support/crash_stages.h"

#include "core/user_record.h"
#include "support/user_files.h"

namespace nicktool::crash_stage {

namespace {

// Records of 240, 240, 220, 240 and 180 bytes, at 0, 240, 480, 700 and
// 940: the swapped name of the third crosses the sector boundary at 512,
// the cleared or restored alias of the last the one at 1024, each with
// bytes on both sides that the write changes.
std::string StraddlingRecords() {
  return UserFileOf(
      {{.name = "USER 0", .alias = "USER 0", .size = 12},
       {.name = "JOHN DOE", .alias = "JD", .size = 12},
       {.name = "MARY ELIZABETH SMITHERS-WORTHINGTON",
        .alias = "MARY",
        .size = 11},
       {.name = "NOBODY", .alias = "", .size = 12},
       {.name = "MARGARET THATCHER", .alias = "MARGARET THATCHER", .size = 9}});
}

// `data` with the aliases that equal their names cleared, as -CS leaves
// them.
std::string ClearedOf(const std::string& data) {
  std::string cleared = data;
  for (size_t at = 0; at + kRecordHead <= data.size();) {
    if (data.compare(at + kNameOffset, kAliasWidth, data, at + kAliasOffset,
                     kAliasWidth) == 0) {
      cleared.replace(at + kAliasOffset, kAliasWriteWidth, kAliasWriteWidth,
                      '\0');
    }
    at += static_cast<unsigned char>(data[at + kSizeOffset]) * kSizeUnit;
  }
  return cleared;
}

const Stage kStages[] = {
    {.name = "Usual"},
    // The directory refuses new files: the copy goes into USER.BAK itself.
    {.name = "InPlace",
     .set = [](FakeSystem& s) { s.Refuse(OpKind::kCreate); }},
    // ... where the older backup is open to more than the user file, so it
    // gets no copy, silently.
    {.name = "InPlaceWider",
     .set =
         [](FakeSystem& s) {
           s.Refuse(OpKind::kCreate);
           if (auto it = s.files.find(kBackupFile); it != s.files.end()) {
             it->second.mode = 0644;
           }
         },
     .backs_up = false},
    // A killed run's copy that cannot be removed (an append-only
    // directory): emptied, and the copy goes into USER.BAK itself.
    {.name = "InPlaceBesideAStuckCopy",
     .set = [](FakeSystem& s) { s.Refuse(OpKind::kRemove); },
     .add = [](FakeSystem& s) { s.AddFile(kTemporaryFile, SixRecords()); }},
    // The directory's sync fails; the file system's sync stands in.
    {.name = "DirSyncRefused",
     .set = [](FakeSystem& s) { s.Refuse(OpKind::kDirSync); }},
    // Both fail.
    {.name = "NoSyncOfTheName",
     .set =
         [](FakeSystem& s) {
           s.Refuse(OpKind::kDirSync);
           s.Refuse(OpKind::kSyncFs);
         },
     .names_durable = false},
    // A directory that may be written and passed but not read (0300):
    // neither its names nor its own sync can be had.
    {.name = "Unreadable",
     .set =
         [](FakeSystem& s) {
           s.Refuse(OpKind::kNames);
           s.Refuse(OpKind::kDirSync);
         }},
    {.name = "Straddling", .records = StraddlingRecords, .straddles = true},
    // Windows, with the older backup held open by another program.
    {.name = "WindowsHeldOpen",
     .set =
         [](FakeSystem& s) {
           s.windows = true;
           if (s.files.count(kBackupFile) != 0) {
             ++s.open_files[s.IdOf(kBackupFile)];
           }
         },
     .moves_aside = true},
};

}  // namespace

std::string SixRecords() {
  return PatternedUserFile(
      {.count = 6,
       .same_every = 2,
       .replaced = {{1, {"JOHN DOE", "JD"}}, {4, {"MARY SMITH", "MARY"}}}});
}

std::span<const Stage> Stages() { return kStages; }

StoredFiles FilesBefore(const Stage& stage, bool restores) {
  FakeSystem system;
  const std::string records = stage.records();
  system.AddFile(kUserFile, restores ? ClearedOf(records) : records);
  system.AddFile(kBackupFile, restores ? records : kEarlierBackup);
  if (stage.add != nullptr) stage.add(system);
  return system.files;
}

}  // namespace nicktool::crash_stage
