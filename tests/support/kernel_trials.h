// SPDX-License-Identifier: MIT
// The kernel as the judge of who may do what: the names a path's walk looks
// up (read from the tree as it is), and calls tried in a child process that
// has taken another account's ids and groups.
#ifndef NICKTOOL_TESTS_SUPPORT_KERNEL_TRIALS_H_
#define NICKTOOL_TESTS_SUPPORT_KERNEL_TRIALS_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace nicktool::oracle {

// An open descriptor, closed when the object goes away.
class HeldFd final {
 public:
  explicit HeldFd(int fd = -1) : fd_(fd) {}
  HeldFd(HeldFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  HeldFd& operator=(HeldFd&& other) noexcept;
  HeldFd(const HeldFd&) = delete;
  HeldFd& operator=(const HeldFd&) = delete;
  ~HeldFd();
  int get() const { return fd_; }

 private:
  int fd_;
};

// `path` opened with O_PATH, not followed where it is a link.
HeldFd OpenPath(const std::string& path);

// One name a walk looks up: `name` in the directory `dir`, which is given
// as the walk reaches it from its start ("." for the start itself, an
// absolute path after an absolute link target), and by its absolute path.
struct Lookup {
  std::string dir;
  std::string dir_absolute;
  std::string name;
};

// The lookups of walking `path` from the absolute directory `start` one name
// at a time, through symbolic links (their targets walked from the link's
// directory, or from / when absolute), as the tree stands; `.` is skipped.
// `..` is listed, then taken as the name before it undone, so the walk's
// directories are named by their shortest path. Empty, with the reason in
// `*why`, when a name is missing or a path has more than 40 links.
std::vector<Lookup> LookupsOf(const std::string& start, const std::string& path,
                              std::string* why);

enum class TrialKind {
  kRename,  // rename the entry to a new name in its directory, and back
  kOwn,     // set its access time to what it is: only its owner may
  kWrite,   // open it for writing (no truncation, nothing written)
  kRead,    // open it for reading
};

// One call, on `path` relative to the directory descriptor `base` (or
// absolute), not following a last link for kRename and kOwn.
struct Trial {
  TrialKind kind;
  int base;
  std::string path;
};

// The ids and groups a trial runs with; uid 0 stays the superuser.
struct Identity {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

// Tries each of `trials` in a child that calls setgroups, setresgid and
// setresuid with `who`'s ids (in that order) and returns whether each call
// succeeded. Empty, after failing the calling test, when the child could
// not take the ids or could not put a renamed entry back.
std::vector<bool> TryAs(const Identity& who, const std::vector<Trial>& trials);

}  // namespace nicktool::oracle

#endif  // NICKTOOL_TESTS_SUPPORT_KERNEL_TRIALS_H_
