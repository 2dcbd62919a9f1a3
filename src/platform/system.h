// SPDX-License-Identifier: MIT
// The one seam between the program and the operating system: everything the
// program asks of the system goes through System and File, so the whole
// program can run against the real system or against an in-memory fake.
#ifndef NICKTOOL_PLATFORM_SYSTEM_H_
#define NICKTOOL_PLATFORM_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

  // The file's length in bytes now (another program may have changed it
  // since it was opened); -1 when it cannot be read.
  virtual int64_t Size() = 0;

  // Sends every byte written so far to the disk itself, as fsync does, and
  // waits until it is there. Returns false when the system reported a
  // failure.
  virtual bool Sync() = 0;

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
enum class CopyResult {
  kCopied,    // the target holds the whole copy, on disk
  kFailed,    // no copy; the target, if there was one, is as it was
  kNoMemory,  // no copy buffer could be had; the target is as it was
  // CopyFile only: the copy could not be put in the target's place (its
  // directory refused the temporary file, or the rename was refused); the
  // target is as it was and CopyFileInPlace may still write it.
  kNotReplaced,
  // CopyFile only: a hang-up or termination signal came during the copy;
  // the temporary file is removed and the target is as it was.
  kInterrupted,
  // CopyFileInPlace only: the target was emptied and the copy into it did
  // not complete, so what it held before is gone.
  kTargetLost,
};

// What taking the editing lock on the user file found.
enum class LockResult {
  kLocked,         // held by this run until the program ends
  kHeldByAnother,  // another run holds it; nothing was changed
  kNotLocked,      // no lock could be taken (the file cannot be opened, or
                   // its file system has no such locks): the run goes on
                   // without one
};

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

  // Writes `bytes` to standard output now, all of them unless nobody is
  // reading. Nothing is buffered here (the console writer is the program's
  // one output buffer); errors writing standard output are not reported.
  virtual void Write(std::string_view bytes) = 0;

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

  // The path of the existing file or directory the typed `name` names,
  // with '/' between its components: each component is taken exactly as
  // typed where that entry exists, else the one entry equal to it ignoring
  // ASCII case. Nothing when a component is missing, or matches several
  // entries ignoring case and none exactly. Passing the result to the file
  // operations names that same entry.
  virtual std::optional<std::string> FindFile(std::string_view name) = 0;

  // Copies the file `from` to `to` the safe way: into a temporary file
  // beside `to`, synced to disk, then renamed over `to` (which may be a link:
  // only its name is replaced) and the directory synced. The copy gets the
  // permission bits of `from`. kNoMemory when no copy buffer could be had,
  // kNotReplaced when the temporary file or the rename was refused,
  // kInterrupted when TerminationPending() became true during the copy,
  // kFailed for any other failure. Nothing at `to` is harmed unless the
  // result is kCopied, and no temporary file is left.
  virtual CopyResult CopyFile(std::string_view from, std::string_view to) = 0;

  // Copies `from` into the existing file `to` itself: emptied, written,
  // synced, with permission bits no wider than those of `from`. Only a
  // regular file that is not a symbolic link and not `from` itself is
  // written. kFailed (nothing harmed) when `to` cannot be written so;
  // kTargetLost when the copy failed after `to` was emptied. A termination
  // signal does not cut it short.
  virtual CopyResult CopyFileInPlace(std::string_view from,
                                     std::string_view to) = 0;

  // Takes an exclusive advisory lock on the existing file `name` for the
  // rest of the program, one that only other runs of this program meet (it
  // does not meet the record locks a board takes). Reports nothing itself.
  virtual LockResult LockForEditing(std::string_view name) = 0;

  // True once a hang-up or termination signal has come. The program then
  // finishes the step it is in (the record being edited, say), writes its
  // buffered output, closes its files and calls EndByTermination(). A
  // signal that was ignored when the program started stays ignored and
  // never sets this.
  virtual bool TerminationPending() = 0;

  // After Finish(): when TerminationPending(), ends the process by that
  // signal with its default action, so its caller sees which it was; the
  // real system does not return then. Does nothing otherwise.
  virtual void EndByTermination() = 0;

  // The program's end: puts the terminal back as it was. Called once, on
  // every way out, after the last output was written. Locks stay held until
  // the process ends.
  virtual void Finish() = 0;
};

// The real system the program runs on, given main's arguments. Defined by the
// platform layer the build chose.
std::unique_ptr<System> MakeSystem(int argc, char** argv);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_SYSTEM_H_
