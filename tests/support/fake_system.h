// SPDX-License-Identifier: MIT
// An in-memory system for tests: the fake clock, console, keyboard, process
// (fake_console.h, fake_process.h) and file system (fake_file_system.h),
// each a part of its own, bundled in one object with a command line, so
// that a test stages and reads every facet through one name. A test that
// wants one facet real takes the fake parts on their own instead.
#ifndef NICKTOOL_TESTS_SUPPORT_FAKE_SYSTEM_H_
#define NICKTOOL_TESTS_SUPPORT_FAKE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/system.h"
#include "support/fake_console.h"
#include "support/fake_file_system.h"
#include "support/fake_process.h"

namespace nicktool {

class FakeSystem final : public FakeClock,
                         public FakeConsole,
                         public FakeKeyboard,
                         public FakeProcess,
                         public FakeFileSystem {
 public:
  // The parts made of one another: the keyboard waits on the clock and
  // records the console's output, the process asks them both, and the file
  // system's waiting reads wait on the clock for the process's signal.
  FakeSystem();

  std::string command_line;
  // The length of a path handed over whole at its start; 0 for none.
  size_t whole_path = 0;

  // Runs as the file or directory operation of this 1-based number is
  // made, before it; for changing the stage under the run.
  std::map<int64_t, std::function<void(FakeSystem&)>> at_step;
  // Runs as the output piece of this 0-based number is written, before it
  // is taken: a reader that stalls the run there while the stage changes
  // (a board editing a record, say).
  std::map<size_t, std::function<void(FakeSystem&)>> at_output_piece;

  // The run's view of this fake: every facet, and the command line staged.
  // Implicit, so that a test runs the program on the fake as it stands.
  // Its command line is handed over as one text, the leading options
  // taken off the front.
  operator System();  // NOLINT(google-explicit-constructor)
};

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_FAKE_SYSTEM_H_
