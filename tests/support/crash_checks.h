// SPDX-License-Identifier: MIT
// What a crash may leave of a writing run, as behaviour.md promises it
// ("Power loss"), checked against a clean run of the same option: each
// check answers what it found wrong, so that a test can show that it finds
// what it is for.
#ifndef NICKTOOL_TESTS_SUPPORT_CRASH_CHECKS_H_
#define NICKTOOL_TESTS_SUPPORT_CRASH_CHECKS_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/fake_log.h"
#include "support/fake_system.h"

namespace nicktool {

using StoredFiles = std::map<std::string, FakeSystem::FakeFile>;

// Every name the program makes beside the backup begins so.
inline constexpr char kProgramsOwnPrefix[] = ".nicktool-";

// A run of a writing option on a stage, crashed or not, and what a clean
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

// Checks `left`, what a crash of `run` at the operation `crash_at` left
// (one past its last for a crash after the run ended):
// - the user file keeps its length; no byte of it changes outside the
//   fields the option writes of the records the clean run changed (the
//   alias, and for -SW the name), and each byte is as before or as the
//   clean run left it;
// - within each field each sector is wholly as before or as after, so a
//   field tears only where its write crossed a sector boundary;
// - a record is partly edited only where no sync of the user file came
//   between its writes and the crash; it is as the clean run left it where
//   one did, and wherever the run had closed the user file;
// - for the clearing options, a changed byte of the user file implies a
//   backup equal to the user file before the run (where the clean run's
//   copy failed silently, the older backup as it was);
// - every other file is as it was, and any new name is the program's own.
CrashReport CheckCrash(const CleanRun& run, const StoredFiles& left,
                       int64_t crash_at);

// Checks what a clean run of a writing option after the crash left,
// `after`, having found `found`: no copy of the records at a name of the
// program's own (an emptied one may stay), and, where `backs_up` (a
// clearing option on a stage that lets it make a backup) and the run
// edited, a backup equal to the user file it found.
std::vector<std::string> CheckNextRun(const CleanRun& run,
                                      const StoredFiles& found,
                                      const StoredFiles& after, bool backs_up);

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_CRASH_CHECKS_H_
