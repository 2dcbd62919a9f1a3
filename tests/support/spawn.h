// SPDX-License-Identifier: MIT
// Starting a child process and waiting for its end: the one place the
// POSIX test support forks, execs and reaps. The runs with captured output,
// the children the tests talk to and the pseudo-terminal sessions all start
// theirs here.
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
  int exit_status = -1;  // the exit status, or -1 when killed by a signal
  int signal = 0;        // the signal that killed it, if any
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

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_SPAWN_H_
