// SPDX-License-Identifier: MIT
// Walks read from the tree and calls tried as another account.
#include "support/kernel_trials.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>

namespace nicktool::oracle {

namespace {

// Splits on slashes and drops empty pieces, so "/a//b/" gives a and b, and "" or "/" gives
// nothing. A leading slash leaves no trace in the result, which is why LookupsOf notes separately
// whether the path is absolute.
std::deque<std::string> Names(const std::string& path) {
  std::deque<std::string> names;
  size_t at = 0;
  while (at <= path.size()) {
    const size_t end = std::min(path.find('/', at), path.size());
    if (end > at) names.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

std::string Joined(const std::vector<std::string>& names, bool absolute) {
  std::string text = absolute ? "/" : "";
  for (const std::string& name : names) {
    if (!text.empty() && text.back() != '/') text += '/';
    text += name;
  }
  return text.empty() ? "." : text;
}

// Renames `path` to a new name beside it and back: 1 when both were done,
// 0 when the first was refused, 2 when the second was.
char TryRename(int base, const char* path, const char* aside) {
  if (renameat(base, path, base, aside) != 0) return 0;
  return renameat(base, aside, base, path) == 0 ? 1 : 2;
}

char TryOwn(int base, const char* path) {
  struct stat st;
  if (fstatat(base, path, &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  // Only the access time is written, with the value just read. Setting an explicit time takes
  // ownership or privilege, whereas setting the current time would also be allowed to anyone with
  // write permission.
  const struct timespec times[2] = {st.st_atim, {0, UTIME_OMIT}};
  return utimensat(base, path, times, AT_SYMLINK_NOFOLLOW) == 0 ? 1 : 0;
}

char TryOpen(int base, const char* path, int flags) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for its other end, and O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  const int fd = openat(base, path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 0;
  close(fd);
  return 1;
}

}  // namespace

HeldFd& HeldFd::operator=(HeldFd&& other) noexcept {
  // Without this test a move onto itself would close the descriptor it is meant to keep.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

HeldFd::~HeldFd() {
  if (fd_ >= 0) close(fd_);
}

HeldFd OpenPath(const std::string& path) {
  return HeldFd(open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

// Names still to walk wait in `left`, and a link's target is put in front of them. From /s, the
// path l/x with l pointing to ../t gives l in ".", ".." in ".", t in ".." and x in "../t".
std::vector<Lookup> LookupsOf(const std::string& start, const std::string& path,
                              std::string* why) {
  std::vector<Lookup> lookups;
  std::deque<std::string> left = Names(path);
  bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> route;  // from the start, or from / if absolute
  std::vector<std::string> place;  // the absolute path of where the walk is
  if (!absolute) {
    for (const std::string& name : Names(start)) place.push_back(name);
  }
  int links = 0;
  while (!left.empty()) {
    const std::string name = left.front();
    left.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      lookups.push_back({Joined(route, absolute), Joined(place, true), name});
      // A relative route that has nothing left to undo grows by "..", while an absolute one stays
      // at /, as the parent of / is / itself.
      if (!route.empty() && route.back() != "..") {
        route.pop_back();
      } else if (!absolute) {
        route.push_back("..");
      }
      if (!place.empty()) place.pop_back();
      continue;
    }
    lookups.push_back({Joined(route, absolute), Joined(place, true), name});
    const std::string here = Joined(place, true);
    const std::string entry = (here == "/" ? "" : here) + "/" + name;
    struct stat st;
    if (lstat(entry.c_str(), &st) != 0) {
      *why = "no " + entry + " on the walk of " + path;
      return {};
    }
    if (S_ISLNK(st.st_mode)) {
      char target[PATH_MAX];
      const ssize_t n = readlink(entry.c_str(), target, sizeof target);
      // Forty links are followed and the next one ends the walk, which also stops links that form
      // a loop. Rejecting an empty result here makes reading text[0] below valid.
      if (n <= 0 || ++links > 40) {
        *why = "the link " + entry + " cannot be followed";
        return {};
      }
      const std::string text(target, static_cast<size_t>(n));
      std::deque<std::string> names = Names(text);
      left.insert(left.begin(), names.begin(), names.end());
      // An absolute target restarts the walk at /, and from here on the directories are reported
      // by absolute paths even if the walk began as a relative one.
      if (text[0] == '/') {
        absolute = true;
        route.clear();
        place.clear();
      }
      continue;
    }
    // A link never gets here: its own name is left out, so both paths hold only what it led to.
    route.push_back(name);
    place.push_back(name);
  }
  return lookups;
}

// The child runs the trials in order and sends one byte for each through a pipe, since its writes
// to `results` stay in its own copy of the memory.
std::vector<bool> TryAs(const Identity& who, const std::vector<Trial>& trials) {
  // Everything the child uses is made before the fork.
  std::vector<std::string> asides;
  for (const Trial& trial : trials) asides.push_back(trial.path + ".nko-trial");
  std::vector<char> results(trials.size(), 0);
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return {};
  }
  if (pid == 0) {
    close(pipe_fds[0]);
    // The user id goes last, because giving it up also gives up the right to set the groups. For
    // uid 0 the whole step is skipped, so the caller's own ids and groups stay and those in `who`
    // are unused.
    if (who.uid != 0 &&
        (setgroups(who.groups.size(), who.groups.data()) != 0 ||
         setresgid(who.gid, who.gid, who.gid) != 0 ||
         setresuid(who.uid, who.uid, who.uid) != 0 || geteuid() != who.uid)) {
      // _exit skips the exit handlers and stream buffers copied from the test process, which would
      // otherwise run or be written twice.
      _exit(3);
    }
    for (size_t i = 0; i < trials.size(); ++i) {
      const Trial& t = trials[i];
      const char* path = t.path.c_str();
      switch (t.kind) {
        case TrialKind::kRename:
          results[i] = TryRename(t.base, path, asides[i].c_str());
          break;
        case TrialKind::kOwn:
          results[i] = TryOwn(t.base, path);
          break;
        case TrialKind::kWrite:
          results[i] = TryOpen(t.base, path, O_WRONLY);
          break;
        case TrialKind::kRead:
          results[i] = TryOpen(t.base, path, O_RDONLY);
          break;
      }
    }
    const char* data = results.data();
    size_t left = results.size();
    while (left > 0) {
      const ssize_t n = write(pipe_fds[1], data, left);
      if (n <= 0) _exit(4);
      data += n;
      left -= static_cast<size_t>(n);
    }
    _exit(0);
  }
  // The parent's copy of the write end must be closed before reading, or a child that dies early
  // would leave the read waiting forever.
  close(pipe_fds[1]);
  size_t got = 0;
  // The pipe is drained before waitpid, as a child with more results than the pipe holds would
  // block in write and never exit.
  while (got < results.size()) {
    const ssize_t n =
        read(pipe_fds[0], results.data() + got, results.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got != results.size()) {
    ADD_FAILURE() << "the trials as uid " << who.uid
                  << " did not run (child status " << status << ")";
    return {};
  }
  std::vector<bool> answers;
  for (size_t i = 0; i < results.size(); ++i) {
    if (results[i] == 2) {
      // The entry still has its trial name here, so later trials met a changed tree and all the
      // answers are dropped.
      ADD_FAILURE() << "uid " << who.uid << " renamed " << trials[i].path
                    << " but could not rename it back";
      return {};
    }
    answers.push_back(results[i] == 1);
  }
  return answers;
}

}  // namespace nicktool::oracle
