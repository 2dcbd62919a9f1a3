// SPDX-License-Identifier: MIT
// The crash sweep's checks find what they are for: a field torn within a
// sector, a byte no option writes, an edit beside a backup that is not the
// file before the run (or the older one, where the copy failed silently), an
// edit lost after the sync, a swap half made after it, an alias a restore
// does not put back, a file the run may not touch, and a copy of the records
// the next run left.
#include "support/crash_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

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

// The files before the run, with the file `name` holding `data`.
StoredFiles BeforeWith(const std::string& name, const std::string& data) {
  StoredFiles files = FilesOf(Before(), "older");
  files[name].data = data;
  return files;
}

// The user file with [offset, offset + width) taken from the clean run's.
std::string Partly(int64_t offset, int64_t width) {
  std::string now = Before();
  now.replace(offset, width, Done(), offset, width);
  return now;
}

// A crash's files and what the checks must find in them.
struct CrashCase {
  const char* what;
  int64_t crash_at;
  StoredFiles left;
  const char* finding;  // part of the one finding; "" for none
  bool torn = false;
  bool half_edited = false;
};

void ExpectFindings(const CleanRun& run, const std::vector<CrashCase>& cases) {
  for (const CrashCase& c : cases) {
    SCOPED_TRACE(c.what);
    const CrashReport report = CheckCrash(run, c.left, c.crash_at);
    if (std::string(c.finding).empty()) {
      EXPECT_TRUE(report.findings.empty()) << report.findings.front();
    } else {
      ASSERT_EQ(report.findings.size(), 1u);
      EXPECT_NE(report.findings.front().find(c.finding), std::string::npos)
          << report.findings.front();
    }
    EXPECT_EQ(report.torn, c.torn);
    EXPECT_EQ(report.half_edited, c.half_edited);
  }
}

TEST(CrashChecks, FindWhatACrashMayNotLeave) {
  const std::string before = Before();
  ExpectFindings(
      CleanCs(),
      {
          {"nothing reached the disk", 6, FilesOf(before, "older"), ""},
          {"every edit, beside the backup", 9, FilesOf(Done(), before), ""},
          {"an alias torn at the sector it crosses", 7,
           FilesOf(Partly(kSecondAlias, 1024 - kSecondAlias), before), "", true,
           true},
          {"an alias torn within a sector", 7,
           FilesOf(Partly(kFirstAlias, 10), before), "torn within a sector",
           true, true},
          {"an alias torn elsewhere than its sector boundary", 7,
           FilesOf(Partly(kSecondAlias, 8), before), "torn within a sector",
           true, true},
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
          {"another file changed", 6, BeforeWith("OTHER", "changed"),
           "OTHER changed"},
          {"a name the program does not make", 6,
           BeforeWith("USER.NEW", before), "USER.NEW is new"},
          {"the program's own copy", 6,
           BeforeWith(".nicktool-USER.BAK.tmp", before), ""},
      });
}

// Where the clean run's copy failed silently, an edit needs the older
// backup as it was.
TEST(CrashChecks, FindAnEditBesideAnOlderBackupNotAsItWas) {
  CleanRun run = CleanCs();
  run.after[kBackupFile].data = "older";
  ExpectFindings(run, {
                          {"the edits beside the older backup", 9,
                           FilesOf(Done(), "older"), ""},
                          {"the edits beside an emptied one", 9,
                           FilesOf(Done(), ""), "beside a backup of 0 bytes"},
                      });
}

// A clean -SW run writing each record's name and alias in one write (steps
// 5 and 6), the sync at 7 and the close at 8.
CleanRun CleanSw() {
  std::string done = Before();
  for (const int64_t record : {int64_t{0}, int64_t{940}}) {
    done.replace(record + kNameOffset, kNameWriteWidth, kNameWriteWidth, 'N');
    done.replace(record + kAliasOffset, kAliasWriteWidth, kAliasWriteWidth,
                 'A');
  }
  CleanRun run = CleanCs();
  run.option = "-SW";
  run.before = FilesOf(Before(), "older");
  run.after = FilesOf(done, "older");
  run.log[0].offset = 0;
  run.log[0].length = kAliasOffset + kAliasWriteWidth;
  run.log[1].offset = 940;
  run.log[1].length = kAliasOffset + kAliasWriteWidth;
  return run;
}

TEST(CrashChecks, FindASwapHalfMadeOnlyWhereNoSyncFollowedIt) {
  const CleanRun run = CleanSw();
  const std::string& done = run.UserDone();
  // The user file with `spans` of it as the clean run left it.
  const auto with =
      [&](std::initializer_list<std::pair<int64_t, int64_t>> spans) {
        std::string now = Before();
        for (const auto& [offset, width] : spans) {
          now.replace(offset, width, done, offset, width);
        }
        return FilesOf(now, "older");
      };
  const std::pair<int64_t, int64_t> first_name = {0, kNameWriteWidth};
  ExpectFindings(
      run,
      {
          {"a record's name swapped, its alias not, before the sync", 7,
           with({first_name}), "", false, true},
          {"the same after the sync", 8, with({first_name, {940, 180}}),
           "record at byte 0 is not as the run left it", false, true},
          {"a name torn within a sector", 7, with({{0, 10}}),
           "torn within a sector", true, true},
          {"an alias torn at the sector it crosses", 7,
           with({{940, kNameWriteWidth}, {kSecondAlias, 1024 - kSecondAlias}}),
           "", true, true},
          {"the whole swap beside the older backup", 9, with({{0, 1120}}), ""},
          {"the backup changed", 9,
           [&] {
             StoredFiles files = with({{0, 1120}});
             files[kBackupFile].data = Before();
             return files;
           }(),
           "USER.BAK changed"},
      });
}

// A clean --restore run putting back the first record's alias only (the
// second's does not qualify): the file holds it cleared, the copy whole.
TEST(CrashChecks, FindARestoreThatChangesMoreThanTheQualifyingAliases) {
  std::string cleared = Before();
  cleared.replace(kFirstAlias, kAliasWriteWidth, kAliasWriteWidth, '\0');
  CleanRun run = CleanCs();
  run.option = "--restore";
  run.before = FilesOf(cleared, Before());
  run.after = FilesOf(Before(), Before());
  run.log.erase(run.log.begin() + 1);
  ExpectFindings(run,
                 {
                     {"the alias restored", 9, FilesOf(Before(), Before()), ""},
                     {"another record's alias changed", 9,
                      [&] {
                        std::string now = Before();
                        now[kSecondAlias] = '\0';
                        return FilesOf(now, Before());
                      }(),
                      "neither as before nor as the option writes it"},
                 });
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
