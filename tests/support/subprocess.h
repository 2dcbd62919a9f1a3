// SPDX-License-Identifier: MIT
// Runs the real nicktool binary (or any program) as a child process for the
// end-to-end tests, with its output captured.
#ifndef NICKTOOL_TESTS_SUPPORT_SUBPROCESS_H_
#define NICKTOOL_TESTS_SUPPORT_SUBPROCESS_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace nicktool {

struct RunOptions {
  // The working directory; the test's own when empty.
  std::string cwd = {};
  // Bytes fed to standard input, which is a pipe closed after them. When
  // `stdin_open` is set the pipe stays open (no data, no end) until the
  // child exits.
  std::string stdin_data = {};
  bool stdin_open = false;
  // Standard input is /dev/null instead of the pipe.
  bool stdin_null = false;
  // Run as this user and group (a privilege drop, for tests that need an
  // ordinary user while the suite runs as root); -1 keeps the caller's.
  int uid = -1;
  int gid = -1;
  // The supplementary groups of a run with a `gid`; none when empty.
  std::vector<int> groups = {};
  // Extra environment entries, "NAME=value".
  std::vector<std::string> env = {};
  // The child's file-size limit in bytes (RLIMIT_FSIZE); -1 for none.
  int64_t file_size_limit = -1;
};

struct RunResult {
  std::string out;       // everything written to standard output
  std::string err;       // everything written to standard error
  int exit_status = -1;  // the exit status, or -1 when killed by a signal
  int signal = 0;        // the signal that killed it, if any
};

// Runs `program` with `args` (not including the program name). Standard
// output and standard error are pipes, so the program sees them
// redirected. The nicktool binary (NicktoolBinary()) is started with
// NicktoolCommand(options); any other program as it is. Fails the calling
// test (via ADD_FAILURE) when the program cannot be started. On Windows a
// run that failed with no output at all is tried once more (Wine now and
// then ends a program before its main()), and the try reported on standard
// error.
RunResult RunProgramBinary(const std::string& program,
                           const std::vector<std::string>& args,
                           const RunOptions& options = {});

// The nicktool binary under test.
const std::string& NicktoolBinary();

// The words that start the nicktool binary: the launcher the build names
// for running the programs it makes on this machine (an emulator on a cross
// build, nothing on a native one), then the binary. When `options` drop
// privileges the binary is a copy in a directory open to every user, as the
// build tree may lie where that user cannot enter. The first word is a path.
std::vector<std::string> NicktoolCommand(const RunOptions& options = {});

// True on a cross build, whose programs (the tests themselves too) run
// under an emulator such as qemu-user.
bool UnderEmulator();

// The words that start `program` with `args`: NicktoolCommand(options) for
// the nicktool binary, `program` itself for any other, then `args`.
std::vector<std::string> CommandWords(const std::string& program,
                                      const std::vector<std::string>& args,
                                      const RunOptions& options = {});

// `program`'s path when it names no directory: the first executable of that
// name on PATH ("" when there is none); otherwise `program` itself.
std::string FindProgram(const std::string& program);

// A fresh directory under the system's temporary directory, removed (with
// everything in it) when the object goes away.
class TempDir final {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::string& path() const { return path_; }
  // path() and name joined with the platform's separator.
  std::string Join(const std::string& name) const;
  // Gives the directory to the user `uid` (POSIX): a test that runs the
  // program as that user in it, with its backups made there.
  void GiveTo(int uid, int gid) const;

 private:
  std::string path_;
};

// Whole-file helpers; ReadFileBytes returns "" for a missing file.
void WriteFileBytes(const std::string& path, const std::string& data);
std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
// The names in `directory`, without "." and ".."; empty when it cannot be
// read.
std::set<std::string> DirectoryEntries(const std::string& directory);

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_SUBPROCESS_H_
