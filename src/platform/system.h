// SPDX-License-Identifier: MIT
// The one seam between the program and the operating system: everything the
// program asks of the system goes through System and File, so the whole
// program can run against the real system or against an in-memory fake.
#ifndef NICKTOOL_PLATFORM_SYSTEM_H_
#define NICKTOOL_PLATFORM_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace nicktool {

// How a file is opened. No mode ever creates a file.
enum class OpenMode { kReadOnly, kReadWrite, kWriteOnly };

// An open file, read and written at byte offsets (0 is the first byte).
// Closing happens in Close() or, failing that, in the destructor.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  virtual ~File() = default;

  // Reads up to `n` bytes at `offset` into `buf`. Returns the number of bytes
  // read, fewer than `n` only when the end of the file was reached; returns
  // -1 when the read failed.
  virtual int64_t ReadAt(int64_t offset, char* buf, int64_t n) = 0;

  // Writes all `n` bytes at `offset`, growing the file when needed. Returns
  // true when every byte was written, false when the write failed.
  virtual bool WriteAt(int64_t offset, const char* data, int64_t n) = 0;

  // Closes the file. Returns false when the system reported a failure; the
  // file is closed either way and no further call may be made.
  virtual bool Close() = 0;
};

// The command tail as the system hands it over.
struct RawCommandLine {
  // The text after the program name.
  std::string text;
  // When not 0, the first `whole_path` bytes of `text` are the user file's
  // path, handed over as one argument that holds blanks; when more text
  // follows, its first byte is the blank that separates the path from the
  // option code. When 0, the tail is split at its first blank.
  size_t whole_path = 0;
};

// What one look at the keyboard (or redirected standard input) found.
enum class KeyPoll { kNone, kKey, kEndOfInput };

// How a backup copy went.
enum class CopyResult { kCopied, kFailed, kNoMemory };

// What asking for the one-editing-run-at-a-time lock gave: the lock, or
// another run holds it, or no lock can be had (no such file, or a system
// without the lock), in which case the run goes on without one.
enum class EditLock { kTaken, kHeldByAnotherRun, kUnavailable };

class System {
 public:
  System() = default;
  System(const System&) = delete;
  System& operator=(const System&) = delete;
  virtual ~System() = default;

  // The raw command tail: the text after the program name, as the system
  // hands it over (on POSIX see CommandLineFromArguments).
  virtual RawCommandLine CommandLine() = 0;

  // True when standard output (standard input) is not a terminal. Decided
  // once, at start.
  virtual bool StdoutRedirected() = 0;
  virtual bool StdinRedirected() = 0;

  // The output line width in columns, read once at start; 80 when unknown.
  virtual int LineWidth() = 0;

  // True when the console takes UTF-8 (the locale's character set).
  virtual bool ConsoleUtf8() = 0;

  // Appends bytes to standard output. Output is buffered; errors writing
  // standard output are not reported.
  virtual void Write(std::string_view bytes) = 0;
  // Sends buffered output on its way.
  virtual void Flush() = 0;

  // Brackets a stretch of key polls: on a terminal, input is switched to
  // single keys without echo or signal keys, and switched back at the end.
  // EndKeyPoll() is safe to call when BeginKeyPoll() was not.
  virtual void BeginKeyPoll() = 0;
  virtual void EndKeyPoll() = 0;

  // Waits at most `wait_ns` nanoseconds for a key and takes it. A key that
  // sends several bytes is taken whole. kEndOfInput only for redirected
  // input that has ended.
  virtual KeyPoll PollKey(int64_t wait_ns) = 0;

  // The failure report's wait: discards keys typed ahead, pauses briefly,
  // then blocks until one key is pressed, without echo. Terminal settings
  // are restored before it returns.
  virtual void WaitForAnyKey() = 0;

  // A monotonic clock in nanoseconds.
  virtual int64_t NowNs() = 0;

  // Opens an existing file by the name the program was given. Returns null
  // when it cannot be opened, or when the name is not a regular file.
  virtual std::unique_ptr<File> Open(std::string_view name, OpenMode mode) = 0;

  // Copies the file `from` to `to`, replacing `to` only once the copy is
  // complete and on disk. kNoMemory when no copy buffer could be had,
  // kFailed for any other failure (nothing at `to` is harmed then).
  virtual CopyResult CopyFile(std::string_view from, std::string_view to) = 0;

  // Takes the one-editing-run-at-a-time lock on the user file `name`, held
  // until Finish(). The default has no lock to give.
  virtual EditLock LockForEditing(std::string_view /*name*/) {
    return EditLock::kUnavailable;
  }

  // True once the session has been told to end (a hang-up; on Windows the
  // console closing, a logoff or a shutdown): the run finishes the record
  // in hand and ends. The default is never told.
  virtual bool EndRequested() { return false; }

  // The program's end: flushes output and puts the terminal back as it was.
  // Called once, on every way out.
  virtual void Finish() = 0;
};

// The real system the program runs on, given main's arguments. Defined by the
// platform layer the build chose.
std::unique_ptr<System> MakeSystem(int argc, char** argv);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_SYSTEM_H_
