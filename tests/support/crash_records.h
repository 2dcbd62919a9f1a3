// SPDX-License-Identifier: MIT
// What a crash may leave of the user file's records, as behaviour.md's
// "Power loss" promises it, checked against a clean run of the same option:
// the run and the report the crash checks share (crash_checks.h), and the
// checks of the user file itself.
#ifndef NICKTOOL_TESTS_SUPPORT_CRASH_RECORDS_H_
#define NICKTOOL_TESTS_SUPPORT_CRASH_RECORDS_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/fake_log.h"
#include "support/fake_system.h"

namespace nicktool {

using StoredFiles = std::map<std::string, FakeSystem::FakeFile>;

// A writing option's run on a stage: the files before it, and what a clean
// run of it did.
struct CleanRun {
  // "-C", "-CS", "-LSC", "-SW" or "--restore".
  std::string option;
  std::string user_file;  // its stored name
  std::string backup;     // the backup's stored name
  // Every stored file before the run, and as the clean run left them.
  StoredFiles before;
  StoredFiles after;
  // The clean run's operations, which a crashed run makes the same up to
  // its crash.
  std::vector<Op> log;

  bool Clears() const;
  bool Swaps() const { return option == "-SW"; }
  // The user file before the run and after the clean run.
  const std::string& UserBefore() const;
  const std::string& UserDone() const;
};

// What a crash left, and how much of it was partly edited, for a sweep to
// show it reached such states.
struct CrashReport {
  std::vector<std::string> findings;  // empty where all is as promised
  bool edited = false;                // some record is not as it was
  bool half_edited = false;           // some record has some of its writes only
  bool torn = false;                  // some field has some of its sectors only
  bool backup_aside = false;          // the older backup only at its name aside
};

// Checks the user file `now`, as a crash of `run` at the operation
// `crash_at` left it (one past its last for a crash after the run ended),
// adding what it finds to `report`: it keeps its length; no byte of it
// changes outside the fields the option writes of the records the clean
// run changed (the alias, and for -SW the name), and each byte is as before
// or as the clean run left it; within each field each sector is wholly as
// before or as after, so a field tears only where its write crossed a
// sector boundary; a record is partly edited only where no sync of the
// user file came between its writes and the crash, and is as the clean run
// left it where one did, and wherever the run had closed the user file.
void CheckUserFile(const CleanRun& run, const std::string& now,
                   int64_t crash_at, CrashReport* report);

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_CRASH_RECORDS_H_
