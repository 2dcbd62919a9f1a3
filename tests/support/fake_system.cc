// SPDX-License-Identifier: MIT
// The in-memory System used by the tests: its parts put together, the
// test's hooks handed the whole, and the run's view of it.
#include "support/fake_system.h"

#include "platform/command_arguments.h"

namespace nicktool {

FakeSystem::FakeSystem()
    : FakeKeyboard(*this, *this),
      FakeProcess(*this, *this),
      FakeFileSystem(*this, *this) {
  before_piece = [this](size_t piece) {
    if (auto hook = at_output_piece.find(piece);
        hook != at_output_piece.end()) {
      hook->second(*this);
    }
  };
  before_step = [this](int64_t step) {
    if (auto hook = at_step.find(step); hook != at_step.end()) {
      hook->second(*this);
    }
  };
}

FakeSystem::operator System() {
  RawCommandLine raw;
  raw.text = command_line;
  raw.whole_path = whole_path;
  if (whole_path == 0) TakeLeadingOptionWords(&raw.text, &raw.leading);
  return {*this, *this, *this, *this, *this, raw};
}

}  // namespace nicktool
