// SPDX-License-Identifier: MIT
// The program run on the real POSIX file system with the fake console,
// keyboard, clock and process: each facet is a part of its own, so a run
// takes one real facet beside fake ones. The abort window is timed on the
// fake clock and ended by a fake key, while the user file and its backup
// are real files in a scratch directory.
#include <gtest/gtest.h>

#include <string>

#include "cli/run.h"
#include "guard/abort_window.h"
#include "platform/command_arguments.h"
#include "platform/posix/posix_system.h"
#include "support/fake_console.h"
#include "support/fake_process.h"
#include "support/subprocess.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

// The real file system and the fake other facets, with the keyboard a
// terminal's (so that -C switches it to single keys for its window).
struct MixedSystem {
  PosixFileSystem files;
  FakeClock clock;
  FakeConsole console;
  FakeKeyboard keyboard{clock, console};
  FakeProcess process{clock, keyboard};

  MixedSystem() { keyboard.stdin_redirected = false; }

  int Run(const std::string& command_line) {
    RawCommandLine raw;
    raw.text = command_line;
    TakeLeadingOptionWords(&raw.text, &raw.leading);
    return RunProgram({console, keyboard, clock, files, process, raw});
  }
};

const std::string& Records() {
  static const std::string records =
      UserFileOf({{.name = "ANNA", .alias = "SPARROW"},
                  {.name = "BERT", .alias = ""},
                  {.name = "CARL", .alias = "HAWK"}});
  return records;
}

TEST(MixedFacets, AClearRunsOnRealFilesWithTheWindowOnTheFakeClock) {
  TempDir dir;
  const std::string user_file = dir.Join("USER.BBS");
  WriteFileBytes(user_file, Records());
  MixedSystem system;
  EXPECT_EQ(system.Run(user_file + " -C"), 0);
  // The window ran out on the fake clock: no real time went by for it.
  EXPECT_GE(system.clock.now_ns, kAbortWindowNs);
  EXPECT_GT(system.keyboard.key_mode_entries, 0);
  EXPECT_EQ(system.process.finish_calls, 1);
  EXPECT_FALSE(system.process.key_mode_at_finish);
  // The real files: the backup holds the records as they were, the user
  // file has its aliases cleared and nothing else changed.
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), Records());
  EXPECT_EQ(ReadFileBytes(user_file),
            UserFileOf({{.name = "ANNA", .alias = ""},
                        {.name = "BERT", .alias = ""},
                        {.name = "CARL", .alias = ""}}));
  EXPECT_NE(system.console.output.find("ANNA"), std::string::npos)
      << system.console.output;
}

TEST(MixedFacets, AFakeKeyInTheWindowLeavesTheRealFileUntouched) {
  TempDir dir;
  const std::string user_file = dir.Join("USER.BBS");
  WriteFileBytes(user_file, Records());
  MixedSystem system;
  system.keyboard.keys.push_back({kAbortWindowNs / 2, KeyPoll::kKey});
  // An abort is no failure: the plain exit status is 0.
  EXPECT_EQ(system.Run(user_file + " -C"), 0);
  EXPECT_LT(system.clock.now_ns, kAbortWindowNs);
  EXPECT_EQ(ReadFileBytes(user_file), Records());
  EXPECT_EQ(system.process.finish_calls, 1);
  EXPECT_FALSE(system.process.key_mode_at_finish);
}

}  // namespace
}  // namespace nicktool
