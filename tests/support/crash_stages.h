// SPDX-License-Identifier: MIT
// The stages the crash sweep runs each writing option on: the ways the
// backup can go (a new copy, one in place, syncs refused, a directory that
// cannot be read, Windows' two moves) and the user files it starts from.
#ifndef NICKTOOL_TESTS_SUPPORT_CRASH_STAGES_H_
#define NICKTOOL_TESTS_SUPPORT_CRASH_STAGES_H_

#include <functional>
#include <span>
#include <string>

#include "support/crash_records.h"
#include "support/fake_system.h"

namespace nicktool::crash_stage {

inline constexpr char kUserFile[] = "USER.BBS";
inline constexpr char kBackupFile[] = "USER.BAK";
inline constexpr char kTemporaryFile[] = ".nicktool-USER.BAK.tmp";
inline constexpr char kEarlierBackup[] = "an earlier backup";

// Six records: aliases that match the name (0, 2), others (1, 4), none (3,
// 5), so each option edits some records and leaves others.
std::string SixRecords();

// How the backup goes in a case, set on the stage of every run of it.
struct Stage {
  const char* name;
  std::function<void(FakeSystem&)> set = [](FakeSystem&) {};
  // The user file's records (before -SW, -C, -CS and -LSC, and in the copy
  // --restore reads).
  std::string (*records)() = SixRecords;
  // Adds to the files before the first run.
  void (*add)(FakeSystem&) = nullptr;
  // Whether a run that edits has made a backup first.
  bool backs_up = true;
  // Whether a change of the directory's names can be made durable, by its
  // own sync or the file system's; where not, the clearing options stop
  // before their first edit.
  bool names_durable = true;
  // Whether the older backup is moved aside before the copy takes its name.
  bool moves_aside = false;
  // Whether fields the options write cross a sector boundary.
  bool straddles = false;
};

// Every stage.
std::span<const Stage> Stages();

// The stored files before a stage's first run: the user file and an older
// backup, or, for --restore (`restores`), the user file with the aliases
// that equal their names cleared and the copy holding them.
StoredFiles FilesBefore(const Stage& stage, bool restores);

}  // namespace nicktool::crash_stage

#endif  // NICKTOOL_TESTS_SUPPORT_CRASH_STAGES_H_
