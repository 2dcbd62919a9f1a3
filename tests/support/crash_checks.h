// SPDX-License-Identifier: MIT
// What a crash may leave of a writing run, as behaviour.md promises it
// ("Power loss"), checked against a clean run of the same option: each
// check answers what it found wrong, so that a test can show that it finds
// what it is for.
#ifndef NICKTOOL_TESTS_SUPPORT_CRASH_CHECKS_H_
#define NICKTOOL_TESTS_SUPPORT_CRASH_CHECKS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "support/crash_records.h"

namespace nicktool {

// Every name the program makes beside the backup begins so.
inline constexpr char kProgramsOwnPrefix[] = ".nicktool-";

// Checks `left`, what a crash of `run` at the operation `crash_at` left
// (one past its last for a crash after the run ended):
// - the user file as CheckUserFile checks it;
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
