// SPDX-License-Identifier: MIT
// fork, execve and waitpid for the POSIX test support.
#include "support/spawn.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "support/monotonic_clock.h"

// Starts child processes and turns their wait status into a ChildEnd. SpawnChild forks, runs the
// caller's `prepare` in the child and then loads the program; the pid it returns goes to
// WaitForChild or KillChild, which reap the child.
extern char** environ;

namespace nicktool {

namespace {

// Pointers into `strings`, ended by a null pointer, as execve takes them.
std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  // The pointers lead into the strings' own buffers, so `strings` must outlive them and stay
  // unchanged.
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

ChildEnd EndOf(int status) {
  ChildEnd end;
  if (WIFEXITED(status)) end.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
    end.core_dumped = WCOREDUMP(status);
  }
  return end;
}

}  // namespace

pid_t SpawnChild(const std::vector<std::string>& words,
                 const std::optional<std::vector<std::string>>& env,
                 const std::function<bool()>& prepare) {
  std::vector<std::string> argv_strings = words;
  std::vector<char*> argv = PointersTo(argv_strings);
  std::vector<std::string> env_strings =
      env.value_or(std::vector<std::string>());
  std::vector<char*> envp = PointersTo(env_strings);
  // An `env` holding an empty list gives the child an empty environment; only a missing one falls
  // back to environ.
  char** const child_env = env ? envp.data() : environ;

  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed: " << std::strerror(errno);
    return -1;
  }
  if (pid == 0) {
    // _exit skips the exit handlers and the stdio flush, which would otherwise run on the child's
    // copy of the parent's state.
    if (!prepare()) _exit(126);
    execve(argv[0], argv.data(), child_env);
    _exit(127);
  }
  return pid;
}

bool EnterDirectory(const std::string& directory) {
  return directory.empty() || chdir(directory.c_str()) == 0;
}

std::optional<ChildEnd> WaitForChild(pid_t pid, bool block) {
  int status = 0;
  if (!block) {
    // With WNOHANG waitpid returns 0 while the child still runs, which gives no value here.
    if (waitpid(pid, &status, WNOHANG) != pid) return std::nullopt;
    return EndOf(status);
  }
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return EndOf(status);
}

void KillChild(pid_t pid) {
  kill(pid, SIGKILL);
  // Reaping the killed child keeps it from staying behind as a zombie.
  WaitForChild(pid);
}

ChildEnd RunInChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed: " << std::strerror(errno);
    return {.signal = SIGKILL};
  }
  if (pid == 0) _exit(body() & 0xff);
  // The guard waits beside the child's end and kills a child that outlives
  // it. The child is reaped only once the guard is done with it, so the
  // guard never sends its signal to a process that took the id since.
  std::mutex mutex;
  std::condition_variable ended_or_guard;
  bool ended = false;
  bool killed = false;
  std::thread guard([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!ended_or_guard.wait_for(lock, std::chrono::milliseconds(kGuardMs),
                                 [&] { return ended; })) {
      kill(pid, SIGKILL);
      killed = true;
    }
  });
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 &&
         errno == EINTR) {
  }
  {
    const std::lock_guard<std::mutex> lock(mutex);
    ended = true;
  }
  ended_or_guard.notify_one();
  guard.join();
  EXPECT_FALSE(killed) << "the child was still running after "
                       << kGuardMs / 1000 << " s, and was killed";
  return *WaitForChild(pid);
}

}  // namespace nicktool
