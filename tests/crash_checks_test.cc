// SPDX-License-Identifier: MIT
// The crash sweep's checks find what they are for: a field torn within a
// sector, a byte no option writes, an edit beside a backup that is not the
// file before the run, an edit lost after the sync, a file the run may not
// touch, and a copy of the records the next run left.
#include "support/crash_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/user_record.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr char kUserFile[] = "USER.BBS";
constexpr char kBackupFile[] = "USER.BAK";

// Two records whose aliases -CS clears: the first's at 72, within a sector;
// the second's at 1012, across the sector boundary at 1024.
std::string Before() {
  return UserFileOf(
      {{.name = "ANNABEL LEE SMITHERS",
        .alias = "ANNABEL LEE SMITHERS",
        .size = 47},
       {.name = "MARGARET THATCHER", .alias = "MARGARET THATCHER", .size = 9}});
}
constexpr int64_t kFirstAlias = kAliasOffset;
constexpr int64_t kSecondAlias = 940 + kAliasOffset;

std::string Done() {
  std::string done = Before();
  done.replace(kFirstAlias, kAliasWriteWidth, kAliasWriteWidth, '\0');
  done.replace(kSecondAlias, kAliasWriteWidth, kAliasWriteWidth, '\0');
  return done;
}

StoredFiles FilesOf(const std::string& user, const std::string& backup) {
  StoredFiles files;
  files[kUserFile].data = user;
  files[kBackupFile].data = backup;
  files["OTHER"].data = "not the run's";
  return files;
}

// A clean -CS run: the two clears at steps 5 and 6, the sync at 7 and the
// close at 8.
CleanRun CleanCs() {
  const std::string before = Before();
  return {.option = "-CS",
          .user_file = kUserFile,
          .backup = kBackupFile,
          .before = FilesOf(before, "older"),
          .after = FilesOf(Done(), before),
          .log = {{.kind = OpKind::kWrite,
                   .name = kUserFile,
                   .offset = kFirstAlias,
                   .length = kAliasWriteWidth,
                   .step = 5},
                  {.kind = OpKind::kWrite,
                   .name = kUserFile,
                   .offset = kSecondAlias,
                   .length = kAliasWriteWidth,
                   .step = 6},
                  {.kind = OpKind::kSync, .name = kUserFile, .step = 7},
                  {.kind = OpKind::kClose, .name = kUserFile, .step = 8}}};
}

// The user file with [offset, offset + width) taken from the clean run's.
std::string Partly(int64_t offset, int64_t width) {
  std::string now = Before();
  now.replace(offset, width, Done(), offset, width);
  return now;
}

TEST(CrashChecks, FindWhatACrashMayNotLeave) {
  const std::string before = Before();
  const struct {
    const char* what;
    int64_t crash_at;
    StoredFiles left;
    const char* finding;  // part of the one finding; "" for none
    bool torn = false;
  } kCases[] = {
      {"nothing reached the disk", 6, FilesOf(before, "older"), ""},
      {"every edit, beside the backup", 9, FilesOf(Done(), before), ""},
      {"an alias torn at the sector it crosses", 7,
       FilesOf(Partly(kSecondAlias, 1024 - kSecondAlias), before), "", true},
      {"an alias torn within a sector", 7,
       FilesOf(Partly(kFirstAlias, 10), before), "torn within a sector", true},
      {"an alias torn elsewhere than its sector boundary", 7,
       FilesOf(Partly(kSecondAlias, 8), before), "torn within a sector", true},
      {"an edit beside the older backup", 7,
       FilesOf(Partly(kFirstAlias, kAliasWriteWidth), "older"),
       "beside a backup of 5 bytes"},
      {"an edit beside no backup", 7,
       [&] {
         StoredFiles files = FilesOf(Done(), before);
         files.erase(kBackupFile);
         return files;
       }(),
       "beside no backup"},
      {"a byte no option writes", 6,
       [&] {
         std::string now = before;
         now[kNameOffset] = 'X';
         return FilesOf(now, before);
       }(),
       "byte 0 is neither"},
      {"an edit lost after the sync", 8,
       FilesOf(Partly(kFirstAlias, kAliasWriteWidth), before),
       "record at byte 940 is not as the run left it"},
      {"another file changed", 6,
       [&] {
         StoredFiles files = FilesOf(before, "older");
         files["OTHER"].data = "changed";
         return files;
       }(),
       "OTHER changed"},
      {"a name the program does not make", 6,
       [&] {
         StoredFiles files = FilesOf(before, "older");
         files["USER.NEW"].data = before;
         return files;
       }(),
       "USER.NEW is new"},
      {"the program's own copy", 6,
       [&] {
         StoredFiles files = FilesOf(before, "older");
         files[".nicktool-USER.BAK.tmp"].data = before;
         return files;
       }(),
       ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const CrashReport report = CheckCrash(CleanCs(), c.left, c.crash_at);
    if (std::string(c.finding).empty()) {
      EXPECT_TRUE(report.findings.empty()) << report.findings.front();
    } else {
      ASSERT_EQ(report.findings.size(), 1u);
      EXPECT_NE(report.findings.front().find(c.finding), std::string::npos)
          << report.findings.front();
    }
    EXPECT_EQ(report.torn, c.torn);
  }
}

TEST(CrashChecks, FindACopyOfTheRecordsTheNextRunLeft) {
  const StoredFiles found = FilesOf(Before(), "older");
  for (const bool emptied : {false, true}) {
    StoredFiles after = FilesOf(Done(), Before());
    after[".nicktool-USER.BAK.tmp"].data = emptied ? "" : Before();
    const std::vector<std::string> findings =
        CheckNextRun(CleanCs(), found, after, true);
    EXPECT_EQ(findings.empty(), emptied);
  }
  // An edit made without a backup of what the next run found.
  const std::vector<std::string> unbacked =
      CheckNextRun(CleanCs(), found, FilesOf(Done(), "older"), true);
  EXPECT_EQ(unbacked.size(), 1u);
}

}  // namespace
}  // namespace nicktool
