// SPDX-License-Identifier: MIT
// Starting a child process and waiting for its end: the one place the
// POSIX test support forks, execs and reaps. The runs with captured output,
// the children the tests talk to and the pseudo-terminal sessions all start
// theirs here, and a test that runs a piece of itself in a child of its own
// (to drop privileges, set a limit, or survive a call that blocks) forks
// with RunInChild.
#ifndef NICKTOOL_TESTS_SUPPORT_SPAWN_H_
#define NICKTOOL_TESTS_SUPPORT_SPAWN_H_

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nicktool {

// How a child ended.
struct ChildEnd {
  int exit_status = -1;      // the exit status, or -1 when killed by a signal
  int signal = 0;            // the signal that killed it, if any
  bool core_dumped = false;  // that signal's end wrote a core file
};

// Starts the program `words` names (its first word, a path; the rest its
// arguments) as a child process with the environment `env` ("NAME=value"),
// or this process's own when there is none. In the child, `prepare` runs
// first (it may only make system calls: the child is a copy of a process
// that may have other threads); when it returns false the child exits with
// status 126, and when the program cannot be loaded with 127. Returns the
// child's process id, or -1 after failing the calling test when no child
// could be made. Everything the child needs is made before the fork.
pid_t SpawnChild(const std::vector<std::string>& words,
                 const std::optional<std::vector<std::string>>& env,
                 const std::function<bool()>& prepare);

// For `prepare`: enters `directory`, unless it is empty; false when that
// fails.
bool EnterDirectory(const std::string& directory);

// Waits for the child `pid` to end and returns how it ended. With `block`
// false it only looks: nothing while the child still runs.
std::optional<ChildEnd> WaitForChild(pid_t pid, bool block = true);

// Kills the child `pid` and waits for its end.
void KillChild(pid_t pid);

// Runs `body` in a child process, a copy of this one made by fork (so it
// must not count on other threads), and waits for its end: how it ended,
// its exit status `body`'s answer (0 to 255). A child still running after
// kGuardMs (support/monotonic_clock.h) is killed and fails the calling
// test, so a call that blocks for ever ends the test instead of hanging it.
// Fails the calling test, and answers a child killed by SIGKILL, when no
// child could be made.
ChildEnd RunInChild(const std::function<int()>& body);

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_SPAWN_H_
