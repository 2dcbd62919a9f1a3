// SPDX-License-Identifier: MIT
// Child processes that the end-to-end tests talk to while they run.
#include "support/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/monotonic_clock.h"
#include "support/spawn.h"
#include "support/subprocess.h"

namespace nicktool {

// Starts a program with pipes on its standard streams and lets a test watch and steer it. Output
// gets into result_ only through ReadOnce, which the reading waits call in turns against a
// monotonic deadline. The child's end is recorded by Note, reached from Running or Finish, and
// reaped_ then keeps the process id from being waited for or signalled again. Some waits read
// nothing, so the choice of wait decides whether a child can block on its output.
ChildProcess::ChildProcess(const std::string& program,
                           const std::vector<std::string>& args,
                           const ChildOptions& options) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 ||
      pipe2(err_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  // The program under test goes through the build's launcher (an emulator
  // on a cross build), as every other end-to-end run does.
  pid_ = SpawnChild(CommandWords(program, args), std::nullopt, [&] {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    if (options.close_stdin) close(0);
    if (options.close_stdout) close(1);
    setsid();  // no controlling terminal
    signal(SIGHUP, options.ignore_sighup ? SIG_IGN : SIG_DFL);
    return EnterDirectory(options.cwd);
  });
  // The test must give up the child's ends: while it held a writing end itself, reading would
  // never come to the end of the output.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  in_ = in_pipe[1];
  out_ = out_pipe[0];
  err_ = err_pipe[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) KillChild(pid_);
  for (int fd : {in_, out_, err_}) {
    if (fd >= 0) close(fd);
  }
}

bool ChildProcess::ReadOnce(int ms) {
  struct pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  if (out_ < 0 && err_ < 0) return false;
  // A timeout or an interrupted poll also gives true, which means only that an output was still
  // open; callers with a deadline check the clock themselves.
  if (poll(fds, 2, ms) <= 0) return true;
  char buf[65536];
  for (int i = 0; i < 2; ++i) {
    // poll leaves revents 0 for a descriptor of -1. A hang-up sets revents too, so the read that
    // finds the end happens below.
    if (fds[i].fd < 0 || fds[i].revents == 0) continue;
    const ssize_t n = read(fds[i].fd, buf, sizeof buf);
    if (n > 0) {
      (i == 0 ? result_.out : result_.err).append(buf, static_cast<size_t>(n));
    } else {
      close(fds[i].fd);
      (i == 0 ? out_ : err_) = -1;
    }
  }
  return true;
}

void ChildProcess::ReadFor(int ms) {
  const int64_t end = MonotonicMs() + ms;
  for (int64_t left = ms; left > 0; left = end - MonotonicMs()) {
    if (!ReadOnce(static_cast<int>(left))) {
      // With both outputs closed the remaining time is slept, so the call still lasts about `ms`.
      SleepMs(static_cast<int>(left));
      return;
    }
  }
}

bool ChildProcess::AsleepIn(std::string_view function) const {
  // The kernel names the function a sleeping process waits in; "0" while
  // it runs.
  const std::string wchan =
      ReadFileBytes("/proc/" + std::to_string(pid_) + "/wchan");
  return wchan.find(function) != std::string::npos;
}

bool ChildProcess::OutputPipeFull() const {
  // A writing end of the same pipe, of the test's own: poll says whether a
  // write would find room, and nothing is written.
  const std::string self = "/proc/self/fd/" + std::to_string(out_);
  const int probe = open(self.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (probe < 0) return false;
  struct pollfd fd = {probe, POLLOUT, 0};
  // No event within 0 ms means no room. The probe is closed right after, since an open writing end
  // would hide the end of the child's output.
  const bool full = poll(&fd, 1, 0) == 0;
  close(probe);
  return full;
}

bool ChildProcess::SignalPending(int signo) const {
  // The signals pending for its first thread and for the whole process, as
  // masks in hexadecimal, bit 0 for signal 1.
  const std::string status =
      ReadFileBytes("/proc/" + std::to_string(pid_) + "/status");
  // The leading newline ties the match to the start of a line. Signal 15 is bit 14, mask 4000 in
  // hexadecimal.
  for (const char* field : {"\nSigPnd:", "\nShdPnd:"}) {
    const size_t at = status.find(field);
    if (at == std::string::npos) continue;
    const uint64_t mask =
        std::strtoull(status.c_str() + at + std::strlen(field), nullptr, 16);
    if (((mask >> (signo - 1)) & 1) != 0) return true;
  }
  return false;
}

bool ChildProcess::WaitUntilSignalTaken(int signo, int timeout_ms) {
  const int64_t end = MonotonicMs() + timeout_ms;
  while (Running()) {
    if (!SignalPending(signo)) return true;
    const int64_t left = end - MonotonicMs();
    if (left <= 0) return false;
    ReadFor(static_cast<int>(std::min<int64_t>(left, 1)));
  }
  return false;
}

bool ChildProcess::WaitUntilOutputStalls(int timeout_ms) {
  const int64_t end = MonotonicMs() + timeout_ms;
  while (Running() && out_ >= 0) {
    // Both checks are needed: the pipe may be full while the child still computes, and pipe_write
    // alone could be a write to standard error.
    if (OutputPipeFull() && AsleepIn("pipe_write")) return true;
    if (MonotonicMs() >= end) return false;
    SleepMs(1);
  }
  return false;
}

bool ChildProcess::WaitUntilAsleepIn(std::string_view function,
                                     int timeout_ms) {
  const int64_t end = MonotonicMs() + timeout_ms;
  while (Running()) {
    if (AsleepIn(function)) return true;
    const int64_t left = end - MonotonicMs();
    if (left <= 0) return false;
    ReadFor(static_cast<int>(std::min<int64_t>(left, 1)));
  }
  return false;
}

// A child with more to write than its pipes hold cannot end here, as nothing drains them; the wait
// then times out.
bool ChildProcess::WaitForEnd(int timeout_ms) {
  const int64_t end = MonotonicMs() + timeout_ms;
  while (Running()) {
    if (MonotonicMs() >= end) return false;
    SleepMs(1);
  }
  return true;
}

bool ChildProcess::WaitForOutput(std::string_view text, int timeout_ms) {
  const int64_t end = MonotonicMs() + timeout_ms;
  while (result_.out.find(text) == std::string::npos) {
    const int64_t left = end - MonotonicMs();
    if (left <= 0 || !ReadOnce(static_cast<int>(left))) return false;
  }
  return true;
}

void ChildProcess::WriteInput(std::string_view bytes) {
  // A child that has ended closes the pipe; the test must not die of it.
  signal(SIGPIPE, SIG_IGN);
  if (in_ >= 0 && write(in_, bytes.data(), bytes.size()) < 0 &&
      errno != EPIPE) {
    ADD_FAILURE() << "writing the child's input failed";
  }
}

void ChildProcess::CloseInput() {
  if (in_ >= 0) close(in_);
  // With -1 here, a second call or the destructor does not close a number since given to another
  // file.
  in_ = -1;
}

void ChildProcess::Signal(int signo) {
  // The guard matters when no child was started: kill with -1 would signal every process the test
  // may reach.
  if (pid_ > 0 && !reaped_) kill(pid_, signo);
}

bool ChildProcess::Running() {
  if (pid_ <= 0 || reaped_) return false;
  const std::optional<ChildEnd> end = WaitForChild(pid_, false);
  if (!end) return true;
  Note(*end);
  return false;
}

void ChildProcess::Note(const ChildEnd& end) {
  reaped_ = true;
  result_.exit_status = end.exit_status;
  result_.signal = end.signal;
}

// The outputs are drained before the wait, as a child blocked on a full pipe would never exit.
// Standard input stays open, so a child that reads until its end needs CloseInput() first.
RunResult ChildProcess::Finish() {
  while (ReadOnce(-1)) {
  }
  if (pid_ > 0 && !reaped_) Note(*WaitForChild(pid_));
  return result_;
}

}  // namespace nicktool
