// SPDX-License-Identifier: MIT
// The checks of the files a crash left: the user file (crash_records.h),
// the backup beside an edit, the other files, and what the next run leaves.
#include "support/crash_checks.h"

#include <string_view>

#include "platform/temporary_name.h"

namespace nicktool {

namespace {

// The last name of the stored name `name`, and `name` with its last name
// replaced by `last`.
std::string_view LastNameOf(std::string_view name) {
  // A name with no slash is its own last name. The view points into the caller's characters, so it
  // must not outlive them.
  const size_t cut = name.rfind('/');
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}
// Cutting by the length of the last name keeps the directory and its slash: "d/USER.BAK" with
// `last` "x" gives "d/x", and "USER.BAK" gives "x".
std::string Beside(const std::string& name, std::string_view last) {
  return name.substr(0, name.size() - LastNameOf(name).size()) +
         std::string(last);
}

bool IsProgramsOwn(const std::string& name) {
  return LastNameOf(name).starts_with(kProgramsOwnPrefix);
}

}  // namespace

CrashReport CheckCrash(const CleanRun& run, const StoredFiles& left,
                       int64_t crash_at) {
  CrashReport report;
  const auto user = left.find(run.user_file);
  // With no user file there is nothing to compare the backup against, so this finding stands alone
  // and the report's flags keep their defaults.
  if (user == left.end()) {
    report.findings.push_back("the user file is gone");
    return report;
  }
  const std::string& now = user->second.data;
  CheckUserFile(run, now, crash_at, &report);
  const auto backup = left.find(run.backup);
  // A state for the sweep to count, not a finding: it needs the backup's own name missing and the
  // aside name present. If the user file has changed too, the check below still reports "no
  // backup".
  report.backup_aside =
      backup == left.end() &&
      left.count(
          Beside(run.backup, MovedAsideNameOf(LastNameOf(run.backup)))) != 0;
  // While the user file is still byte for byte as before, a missing or half-written backup passes:
  // the copy may be cut short as long as no edit has reached the disk.
  if (run.Clears() && now != run.UserBefore()) {
    // `after.at` throws for an absent name, so a clean run that started with an older backup must
    // also have ended with one.
    const auto older = run.before.find(run.backup);
    // The clean run's copy failed silently: the older backup stays.
    const bool silent = older != run.before.end() &&
                        run.after.at(run.backup).data == older->second.data;
    const bool covered = backup != left.end() &&
                         (silent ? backup->second.data == older->second.data
                                 : backup->second.data == run.UserBefore());
    if (!covered) {
      report.findings.push_back(
          "an edit is on the disk beside " +
          (backup == left.end()
               ? std::string("no backup")
               : "a backup of " + std::to_string(backup->second.data.size()) +
                     " bytes that is not the one promised"));
    }
  }
  for (const auto& [name, file] : run.before) {
    // Only the clearing options may touch the backup. For the others it is compared here like any
    // other file.
    if (name == run.user_file || (run.Clears() && name == run.backup) ||
        IsProgramsOwn(name)) {
      continue;
    }
    const auto there = left.find(name);
    if (there == left.end() || there->second.data != file.data) {
      report.findings.push_back(name + " changed");
    }
  }
  // The loop above finds files gone or altered; this one goes the other way and finds names that
  // were not there before the run.
  for (const auto& [name, file] : left) {
    if (run.before.count(name) == 0 && !IsProgramsOwn(name) &&
        !(run.Clears() && name == run.backup)) {
      report.findings.push_back(name + " is new");
    }
  }
  return report;
}

std::vector<std::string> CheckNextRun(const CleanRun& run,
                                      const StoredFiles& found,
                                      const StoredFiles& after, bool backs_up) {
  std::vector<std::string> findings;
  for (const auto& [name, file] : after) {
    if (IsProgramsOwn(name) && !file.data.empty()) {
      findings.push_back(name + " still holds " +
                         std::to_string(file.data.size()) + " bytes");
    }
  }
  const auto user = after.find(run.user_file);
  const auto was = found.find(run.user_file);
  // A run that left the user file as it found it owes no backup.
  if (backs_up && user != after.end() && was != found.end() &&
      user->second.data != was->second.data) {
    const auto backup = after.find(run.backup);
    // The comparison is with what this run found, not with `run.before`, since the crash may
    // already have left some records edited.
    if (backup == after.end() || backup->second.data != was->second.data) {
      findings.push_back(
          "the next run edited without a backup of what it found");
    }
  }
  return findings;
}

}  // namespace nicktool
