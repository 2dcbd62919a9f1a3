// SPDX-License-Identifier: MIT
// The process-wide set-up a POSIX run needs: the signals this program never
// lets stop a run, the standard streams kept from being taken by the user
// file, and hang-up and termination signals turned into a flag the program
// looks at between steps. Every disposition the run sets is here, except the
// terminal's SIGCONT handler, which sets single keys again
// (posix_terminal.cc).
#ifndef NICKTOOL_PLATFORM_POSIX_POSIX_SIGNALS_H_
#define NICKTOOL_PLATFORM_POSIX_POSIX_SIGNALS_H_

namespace nicktool {

// Ignores, for the rest of the run: the break keys, SIGINT (Ctrl-C) and
// SIGQUIT (Ctrl-\); SIGPIPE, so a closed pipe on standard output fails the
// write instead; and SIGXFSZ, so a write past the process's file-size limit
// fails like a write to a full disk. In the abort window's single-key mode
// the terminal sends no signals for its keys at all.
void IgnoreSignalsThatMustNotStopTheRun();

// Opens /dev/null (read-only for descriptor 0, write-only for 1 and 2) on
// each of the standard descriptors that is closed, so that no file the
// program opens later can become its standard input or output. A stream
// that cannot be opened so is left closed.
void OpenMissingStandardStreams();

// From now on every signal whose default action ends the process and that
// a program may catch (SIGHUP, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
// SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR, SIGSTKFLT where defined, and
// the real-time signals) only sets the pending flag (and interrupts a
// blocking call), unless it was ignored when the program started, as
// SIGHUP is under nohup: then it stays ignored.
void DeferTerminationSignals();

// The signal that has come since DeferTerminationSignals(); 0 for none.
// Safe to call from anywhere, as often as needed.
int PendingTerminationSignal();

// When a signal is pending, ends the process by it with the signal's
// default action, so the parent sees which signal it was, with the core
// size limit set to 0 first; returns only when none is pending.
void EndByPendingSignal();

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_SIGNALS_H_
