// SPDX-License-Identifier: MIT
// The terminal side of a POSIX system: telling terminals from redirection,
// the line width, and reading single keys without echo.
#ifndef NICKTOOL_PLATFORM_POSIX_POSIX_TERMINAL_H_
#define NICKTOOL_PLATFORM_POSIX_POSIX_TERMINAL_H_

#include <termios.h>

#include <cstdint>

#include "platform/system.h"

namespace nicktool {

class PosixTerminal final {
 public:
  // Looks at standard input and output once.
  PosixTerminal();
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;
  // Puts the terminal's settings back if they are still changed.
  ~PosixTerminal();

  bool stdin_redirected() const { return stdin_redirected_; }
  bool stdout_redirected() const { return stdout_redirected_; }
  // The width of the terminal on standard output; 80 when standard output
  // is redirected or its width cannot be read.
  int width() const { return width_; }

  // Single-key input, no echo, no signal keys: on a terminal only. Does
  // nothing when the mode is already on. True when it switched the mode on.
  bool EnterKeyMode();
  // Restores the settings saved by EnterKeyMode(); safe to call any time.
  void LeaveKeyMode();
  // The single-key mode is on: from EnterKeyMode() on a terminal until
  // LeaveKeyMode(). The saved settings are then the ones to restore.
  bool key_mode_on() const { return key_mode_; }

  // See Clock::ResumedSinceLastAsked.
  bool ResumedSinceLastAsked();

  // See Keyboard::PollKey.
  KeyPoll PollKey(int64_t wait_ns);
  // See Keyboard::DropTypedAhead: on a terminal only.
  void DropTypedAhead();

 private:
  // The count of continues after a stop last reported.
  int resumes_seen_ = 0;
  // After the first byte of a key, takes the rest of its sequence.
  void ConsumeRestOfKey();

  bool stdin_redirected_;
  bool stdout_redirected_;
  int width_ = 80;
  bool key_mode_ = false;
  struct termios saved_ {};
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_TERMINAL_H_
