// SPDX-License-Identifier: MIT
// What the POSIX terminal, clock and process share: the input terminal's
// settings while single keys are on, and the ones to put back, set again
// when the run is continued after a stop; and how many times it was
// continued so.
#ifndef NICKTOOL_PLATFORM_POSIX_POSIX_TERMINAL_STATE_H_
#define NICKTOOL_PLATFORM_POSIX_POSIX_TERMINAL_STATE_H_

#include <termios.h>

namespace nicktool {

// One for the run: the SIGCONT handler it installs is the process's.
class PosixTerminalState final {
 public:
  // Installs, for the rest of the run, the SIGCONT handler that counts each
  // continue and sets the single-key settings again (the shell has put the
  // terminal back into line mode by then).
  PosixTerminalState();
  PosixTerminalState(const PosixTerminalState&) = delete;
  PosixTerminalState& operator=(const PosixTerminalState&) = delete;
  // Puts the saved settings back if they are still switched.
  ~PosixTerminalState();

  // Switches the terminal on `fd` to `keys` now, keeping `saved` to put
  // back; `keys` is set again after every stop until PutBack().
  void SwitchTo(int fd, const struct termios& saved,
                const struct termios& keys);
  // Puts back the settings SwitchTo() saved, where it switched them; safe
  // to call any time.
  void PutBack();
  // From SwitchTo() until PutBack().
  bool switched() const { return switched_; }

  // How many times the process was continued after a stop since it began.
  int resumes() const;

 private:
  bool switched_ = false;
  int fd_ = -1;
  struct termios saved_ {};
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_TERMINAL_STATE_H_
