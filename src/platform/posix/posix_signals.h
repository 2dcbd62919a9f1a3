// SPDX-License-Identifier: MIT
// The signals this program never lets stop a run. Every disposition the run
// sets is here, except the terminal's own handlers for SIGTERM and SIGHUP,
// which put its settings back (posix_terminal.cc).
#ifndef NICKTOOL_PLATFORM_POSIX_POSIX_SIGNALS_H_
#define NICKTOOL_PLATFORM_POSIX_POSIX_SIGNALS_H_

namespace nicktool {

// Ignores, for the rest of the run: the break keys, SIGINT (Ctrl-C) and
// SIGQUIT (Ctrl-\); SIGPIPE, so a closed pipe on standard output fails the
// write instead; and SIGXFSZ, so a write past the process's file-size limit
// fails like a write to a full disk. In the abort window's single-key mode
// the terminal sends no signals for its keys at all.
void IgnoreSignalsThatMustNotStopTheRun();

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_SIGNALS_H_
