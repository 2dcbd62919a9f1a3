// SPDX-License-Identifier: MIT
// Child processes and scratch directories for the end-to-end tests. The
// build passes in the binary under test (NICKTOOL_BINARY) and the launcher
// that runs it on this machine (NICKTOOL_LAUNCHER, a braced list of words,
// empty on a native build).
#include "support/subprocess.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/spawn.h"

// Runs a program with its three standard streams redirected and gathers what it prints and how it
// ends. CommandWords picks the words to start, going through NicktoolCommand for the binary under
// test; SpawnChild forks, and the lambda given to it sets up the child's streams, directory and
// ids before the exec. The parent then feeds the input, drains both outputs and reaps the child
// last. The rest finds programs on PATH and handles scratch directories and whole files.
extern char** environ;

namespace nicktool {

RunResult RunProgramBinary(const std::string& program,
                           const std::vector<std::string>& args,
                           const RunOptions& options) {
  RunResult result;
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
    ADD_FAILURE() << "pipe failed";
    return result;
  }
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& extra : options.env) env.push_back(extra);
  // Applied only when the option is not negative, so the cast of -1 is never used as a limit.
  const struct rlimit limit = {static_cast<rlim_t>(options.file_size_limit),
                               static_cast<rlim_t>(options.file_size_limit)};

  // Converted to gid_t ahead of the fork, since the child may only make system calls.
  const std::vector<gid_t> groups(options.groups.begin(), options.groups.end());

  const pid_t pid = SpawnChild(CommandWords(program, args, options), env, [&] {
    if (options.stdin_null) {
      const int null = open("/dev/null", O_RDONLY);
      if (null < 0 || dup2(null, 0) != 0) return false;
      if (null != 0) close(null);
    } else {
      dup2(in_pipe[0], 0);
    }
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // The child must not keep the write end of its own input, or it would never see that input
    // end.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1],
                   err_pipe[0], err_pipe[1]}) {
      close(fd);
    }
    // No controlling terminal, so the width falls back to 80.
    setsid();
    if (!EnterDirectory(options.cwd)) return false;
    // Groups change before the user: once setuid has given up root, the process may no longer set
    // them.
    if (options.gid >= 0) {
      if (setgroups(groups.size(), groups.data()) != 0 ||
          setgid(options.gid) != 0) {
        return false;
      }
    }
    if (options.uid >= 0 && setuid(options.uid) != 0) return false;
    return options.file_size_limit < 0 || setrlimit(RLIMIT_FSIZE, &limit) == 0;
  });
  // The parent drops the child's ends. While it held a write end of an output pipe itself, the
  // read loop below would never reach the end of that pipe.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (pid < 0) {
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(err_pipe[0]);
    return result;
  }
  if (!options.stdin_data.empty()) {
    const char* data = options.stdin_data.data();
    size_t left = options.stdin_data.size();
    while (left > 0) {
      const ssize_t n = write(in_pipe[1], data, left);
      if (n <= 0) break;
      data += n;
      left -= static_cast<size_t>(n);
    }
  }
  // Closing the last write end is what the child sees as end of input.
  if (!options.stdin_open) close(in_pipe[1]);

  // Both outputs are polled together, so a child that fills one pipe is not left blocked while the
  // parent waits on the other.
  struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_count = 2;
  char buf[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up sets revents as data does, so the read below also runs at the end of a pipe and
      // returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips a negative descriptor, so the finished pipe stays in the array while the
        // other drains.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  // Held until both outputs have ended, so the child sees no end of input while it can still
  // print.
  if (options.stdin_open) close(in_pipe[1]);
  // A blocking wait always yields a value, so the dereference needs no check.
  const ChildEnd end = *WaitForChild(pid);
  result.exit_status = end.exit_status;
  result.signal = end.signal;
  // SpawnChild's child exits with 126 when its setup fails and 127 when execve does; a program
  // that itself ends with either status is reported the same way.
  if (result.exit_status == 126 || result.exit_status == 127) {
    ADD_FAILURE() << "could not start " << program;
  }
  return result;
}

const std::string& NicktoolBinary() {
  static const std::string binary = NICKTOOL_BINARY;
  return binary;
}

std::vector<std::string> NicktoolCommand(const RunOptions& options) {
  // The launcher's words, as the build passes them in.
  static const std::vector<std::string> launcher = [] {
    std::vector<std::string> words = NICKTOOL_LAUNCHER;
    // execve does not search PATH, so a bare launcher name is turned into a path here, once for
    // the process.
    if (!words.empty()) words.front() = FindProgram(words.front());
    return words;
  }();
  // A copy, so the words added below do not pile up in the static list.
  std::vector<std::string> command = launcher;
  if (options.uid < 0 && options.gid < 0) {
    command.push_back(NicktoolBinary());
    return command;
  }
  // One copy for the whole test program, removed when it ends.
  static const TempDir shared_dir;
  // Made on the first call that drops privileges and reused by later ones; shared_dir is declared
  // first because the path comes from it.
  static const std::string copy = [] {
    const std::string path = shared_dir.Join("nicktool");
    std::error_code error;
    std::filesystem::copy_file(NicktoolBinary(), path, error);
    if (error || chmod(path.c_str(), 0755) != 0) {
      ADD_FAILURE() << "could not copy " << NicktoolBinary() << " to " << path;
    }
    return path;
  }();
  command.push_back(copy);
  return command;
}

bool UnderEmulator() {
  static const bool emulated =
      !std::vector<std::string>(NICKTOOL_LAUNCHER).empty();
  return emulated;
}

std::vector<std::string> CommandWords(const std::string& program,
                                      const std::vector<std::string>& args,
                                      const RunOptions& options) {
  // The binary is recognised by its exact path string; another spelling of the same path is
  // started directly, without the launcher.
  std::vector<std::string> words = program == NicktoolBinary()
                                       ? NicktoolCommand(options)
                                       : std::vector<std::string>{program};
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

std::string FindProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry means the current directory: with "/opt::/bin", the program "x" is tried
    // as /opt/x, ./x and /bin/x.
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
      "/nicktool-test-XXXXXX";
  // mkdtemp replaces the X's inside pattern itself, so path_ is taken from it only afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
  }
  // Every user may pass and read it, so a test may run the program as an
  // ordinary user; only its owner may change its names (a directory others
  // may write is a layout of its own, refused for editing).
  chmod(pattern.c_str(), 0755);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code form reports failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::GiveTo(int uid, int gid) const {
  if (chown(path_.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(gid)) !=
      0) {
    ADD_FAILURE() << "chown " << path_;
  }
}

std::string TempDir::Join(const std::string& name) const {
  return path_ + "/" + name;
}

void WriteFileBytes(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  // A missing file and an empty one both insert nothing and give "".
  content << in.rdbuf();
  return content.str();
}

bool FileExists(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a dangling link counts as absent, and a directory counts as
  // present.
  return stat(path.c_str(), &st) == 0;
}

std::set<std::string> DirectoryEntries(const std::string& directory) {
  std::set<std::string> names;
  if (DIR* dir = opendir(directory.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
  }
  return names;
}

}  // namespace nicktool
