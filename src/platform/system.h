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
#include <vector>

namespace nicktool {

// How a file is opened. No mode ever creates a file.
enum class OpenMode { kReadOnly, kReadWrite };

// Whether a final symbolic link is followed to what it names.
enum class Follow { kNoFollow, kFollow };

// Where a name stands in a path: before the last (a directory on the way)
// or last.
enum class NamePlace { kOnTheWay, kLast };

// What a name in a directory refers to.
enum class EntryKind { kMissing, kRegular, kDirectory, kSymlink, kOther };

// Which file an entry or a handle is: two equal ids are the same file (the
// same device and inode, or volume and file index).
struct FileId {
  uint64_t volume = 0;
  uint64_t index = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// What the system says of a file: of an open handle, or of a name in a
// directory. On a system without numbered owners, `owner` and `group` are
// -1 and `mode` is 0.
struct EntryInfo {
  EntryKind kind = EntryKind::kMissing;  // kMissing: no such entry, or it
                                         // could not be looked at
  FileId id;
  uint64_t links = 0;  // how many names the file has (hard links)
  int64_t owner = -1;  // the owning user's number
  int64_t group = -1;  // the owning group's number
  uint32_t mode = 0;   // permission bits (0777 at most)
  // Users other than the owner may write it; for a directory: add, remove
  // or rename its entries (group- or world-writable, sticky or not).
  bool others_may_write = false;
};

// What taking the editing lock on a file found.
enum class LockResult {
  kLocked,         // held by this run through this handle until it closes
  kHeldByAnother,  // another run holds it; nothing was changed
  kNotLocked,      // the file system offers no such lock: the run goes on
                   // without one
};

// What copying an access list found.
enum class AccessListCopy {
  kCopied,  // the target has the source's list
  kNone,    // the source has none (or the volume keeps none); the target is
            // left with none of its own
  kFailed,  // the source has one and the target could not be given it
};

// CopyRangeFrom's answer when the system offers no copy between files of
// its own: the caller copies through a buffer.
inline constexpr int64_t kCopyNotOffered = -2;

// How a file's access list stands beside another file's.
enum class AccessListMatch {
  kNone,   // it has none of its own (or the volume keeps none): its
           // permission bits say it all
  kSame,   // it has exactly the other file's
  kOther,  // it has another, or it could not be read
};

// What asking the system to set disk space aside for a file found.
enum class Reservation {
  kReserved,    // the space is the file's; writes up to the length will not
                // fail for want of it
  kNotOffered,  // the file system sets no space aside this way: writes go
                // on without
  kRefused,     // there is not that much space (or the request failed)
};

// ReadAt's and CopyRangeFrom's answer when the call waited (on a /proc
// file, a network or FUSE file) and a hang-up or termination signal came
// meanwhile (System::TerminationPending): nothing more was read, and the run
// is to end by that signal rather than report a failure.
inline constexpr int64_t kEndedBySignal = -3;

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
  // -1 when the read failed, kEndedBySignal when it waited and a
  // termination signal came.
  virtual int64_t ReadAt(int64_t offset, char* buf, int64_t n) = 0;

  // Writes `n` bytes at `offset`, growing the file when needed. Returns the
  // number of bytes written: `n` when every byte was, fewer when the write
  // failed part way (the bytes before that count are in the file, those
  // after it are not, and the one at it may be either).
  virtual int64_t WriteAt(int64_t offset, const char* data, int64_t n) = 0;

  // The file's length in bytes now (another program may have changed it
  // since it was opened); -1 when it cannot be read.
  virtual int64_t Size() = 0;

  // Sets the file's length to `length`. False when the system refused.
  virtual bool Truncate(int64_t length) = 0;

  // Sends every byte written so far to the disk itself, as fsync does, and
  // waits until it is there. Returns false when the system reported a
  // failure.
  virtual bool Sync() = 0;

  // What the system says of the open file now; kind kMissing when it cannot
  // be read.
  virtual EntryInfo Info() = 0;

  // Takes the editing lock: exclusive, taken at once or not at all, and met
  // only by other runs of this program (never by the reads, writes and
  // record locks of a board). It stays held until this handle is closed. A
  // second call on a handle that holds it answers kLocked again.
  virtual LockResult LockForEditing() = 0;

  // Makes the handle ready for writes where it was opened for reading only
  // on a system that opens that way first (Windows); nothing elsewhere.
  // Writes that the file does not allow still fail afterwards.
  virtual void PrepareForWrites() {}

  // Permission primitives for a file being made: false when the system
  // refused. A system without numbered owners or permission bits accepts
  // every call and does nothing.
  virtual bool SetOwner(int64_t owner) = 0;
  virtual bool SetGroup(int64_t group) = 0;
  virtual bool SetMode(uint32_t mode) = 0;
  // Gives this file the access control list of `source` (a file of the
  // same system), or, where `source` has none, removes any this file has.
  virtual AccessListCopy CopyAccessListFrom(File& source) = 0;

  // How this file's access list stands beside `source`'s (a file of the
  // same system). The default: kOther, as for a list that cannot be read.
  virtual AccessListMatch MatchAccessList(File& /*source*/) {
    return AccessListMatch::kOther;
  }

  // Sets disk space aside for the first `length` bytes without changing
  // the file's length or content (fallocate with FALLOC_FL_KEEP_SIZE on
  // Linux, the allocation size on Windows). The default: kNotOffered.
  virtual Reservation Reserve(int64_t /*length*/) {
    return Reservation::kNotOffered;
  }

  // Makes everything written on this file's whole file system durable (as
  // syncfs does), for an entry change whose directory cannot be synced
  // itself. False when the system reported a failure or offers no such
  // sync (the default).
  virtual bool SyncFileSystem() { return false; }

  // Has the system copy up to `n` bytes of `source` (a file of the same
  // system) from `offset` to the same offset of this file. Returns the
  // bytes copied, 0 at the end of `source`, -1 on failure, kEndedBySignal
  // as ReadAt, or kCopyNotOffered when the system cannot copy between these
  // two files.
  virtual int64_t CopyRangeFrom(File& source, int64_t offset, int64_t n) = 0;

  // Closes the file. Returns false when the system reported a failure; the
  // file is closed either way and no further call may be made.
  virtual bool Close() = 0;
};

// How the creation of a new file went.
enum class Creation {
  kCreated,
  kRefused,  // the directory or its file system does not let this user
             // make a file there (no write right, read-only)
  kFailed,   // any other failure (a full disk, a lost directory)
};

// A new file made in a directory.
struct NewFile {
  Creation result = Creation::kFailed;
  std::unique_ptr<File> file;  // set when kCreated
  std::string name;            // its name in the directory
};

class Directory;

// What reopening an entry for reading or writing gave.
struct ReopenedFile {
  std::unique_ptr<File> file;  // null when the entry could not be opened
  // The system cannot open a file from a handle of its entry at all (no
  // /proc/self/fd): the caller may only open it by name, where that is
  // safe.
  bool not_offered = false;
};

// One entry of a directory, held by a handle of its own: opened once by its
// name, without following a symbolic link and without opening what it
// names, so that a device, a pipe or a socket sees no open. Every fact of
// the entry is read from this handle, never by its name again.
class Entry {
 public:
  Entry() = default;
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
  virtual ~Entry() = default;

  // What the system says of the entry held (of a link itself, for a
  // link); kind kMissing when it cannot be read.
  virtual EntryInfo Info() = 0;

  // The text of the symbolic link held ('/'-separated; absolute where the
  // system's RootLength says so); nothing when it is not a link or cannot
  // be read.
  virtual std::optional<std::string> ReadLink() = 0;

  // The directory held, opened from this handle; null when it is not a
  // directory or cannot be opened.
  virtual std::unique_ptr<Directory> OpenAsDirectory() = 0;

  // The regular file held, opened for reading (and writing) from this
  // handle, never by a name, without blocking on it. Null file when the
  // entry is not a regular file (nothing else is ever opened) or access is
  // refused; `not_offered` when the system cannot open from a handle.
  virtual ReopenedFile OpenAsFile(OpenMode mode) = 0;
};

// An open directory, held by a handle: names are looked up in the directory
// the handle was opened on, whatever is renamed around it later.
class Directory {
 public:
  Directory() = default;
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  virtual ~Directory() = default;

  // The names of its entries, in no order. False when they cannot be read.
  virtual bool ReadNames(std::vector<std::string>* names) = 0;

  // What `name` in this directory is, following a final link or not.
  virtual EntryInfo Lookup(std::string_view name, Follow follow) = 0;

  // What the system says of this directory itself.
  virtual EntryInfo Info() = 0;

  // Opens the directory `name` names (a link to one is followed). Null when
  // there is none, or it cannot be opened.
  virtual std::unique_ptr<Directory> OpenDirectory(std::string_view name) = 0;

  // Opens the existing regular file `name` names (a final link is
  // followed), never blocking on a pipe or a device. Null when there is
  // none, when it is not a regular file, or when access is refused.
  virtual std::unique_ptr<File> OpenFile(std::string_view name,
                                         OpenMode mode) = 0;

  // Opens the existing regular file `name` for writing without following a
  // final link and without changing its length. Null when it is missing,
  // a link, not a regular file, or access is refused.
  virtual std::unique_ptr<File> OpenForOverwrite(std::string_view name) = 0;

  // Makes a new empty file of a fresh name that no other entry had,
  // beginning with `prefix` (random letters follow, and on Windows ".tmp"),
  // which only the running user can read or write (and which is never
  // reached through a link).
  virtual NewFile CreateTemporary(std::string_view prefix) = 0;

  // Renames `from` over `to`, both names in this directory; whatever `to`
  // named (a file or a link) is replaced in one step. False when refused
  // (`to` names a directory, say), and nothing changed.
  virtual bool Rename(std::string_view from, std::string_view to) = 0;

  // Removes the name `name`. False when refused.
  virtual bool Remove(std::string_view name) = 0;

  // Makes the directory's entries durable on disk (after a rename). False
  // when the system reported a failure.
  virtual bool Sync() = 0;

  // Opens the entry `name` (one name; ".." is this directory's parent, the
  // root's being the root) as an Entry, following nothing. Null when there
  // is none or it cannot be opened.
  virtual std::unique_ptr<Entry> OpenEntry(std::string_view name) = 0;

  // Opens the regular file `name` by name, without following a final link
  // and without blocking on it, for a system that cannot reopen an Entry.
  // Safe only where no one else may change this directory's names. Null
  // when it is missing, a link, not a regular file, or access is refused.
  virtual std::unique_ptr<File> OpenFileByName(std::string_view name,
                                               OpenMode mode) = 0;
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
  // Double quotes reach the program in `text`, for it to take off a quoted
  // path (Windows, whose programs read their command line raw); false where
  // the system has taken them off itself (a POSIX shell).
  bool quotes_in_text = false;
};

// What one look at the keyboard (or redirected standard input) found.
enum class KeyPoll { kNone, kKey, kEndOfInput };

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
  // Once TerminationPending(), only what standard output takes at once is
  // written and the rest dropped, with everything after it, so a reader
  // that takes nothing cannot hold the run's end up and what it got is the
  // output's start.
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

  // True when the process was stopped and continued (SIGCONT) since the
  // last call; false on a system where a program is not stopped so.
  virtual bool ResumedSinceLastAsked() = 0;

  // A monotonic clock in nanoseconds.
  virtual int64_t NowNs() = 0;

  // How many leading characters of `path` (separated by '/') name its
  // root: "/" on POSIX; on Windows also a drive ("C:", "C:/") or a share
  // ("//server/share/"). 0 for a path relative to the current directory.
  // Pure: looks nothing up.
  virtual size_t RootLength(std::string_view path) = 0;

  // A name of a path as this system opens it, `place` telling whether it
  // is the path's last name: on Windows the last name's trailing dots and
  // blanks are dropped, and a name of dots only (but "." and "..") gives
  // "", which names nothing; elsewhere it is `name` itself. Pure.
  virtual std::string SpelledAsOpened(std::string_view name,
                                      NamePlace /*place*/) {
    return std::string(name);
  }

  // The directory a path starts from: its root where `path` (separated by
  // '/') begins with one, else the current directory. `*rest` gets the part
  // of `path` after the root. Null when it cannot be opened.
  virtual std::unique_ptr<Directory> OpenStart(std::string_view path,
                                               std::string_view* rest) = 0;

  // The running user's number; -1 on a system without numbered owners.
  virtual int64_t CurrentUser() = 0;

  // The groups the user `user` is a member of, its own group among them;
  // nothing when the system cannot tell (no such user, no numbered owners).
  virtual std::optional<std::vector<int64_t>> GroupsOf(int64_t user) {
    (void)user;
    return std::nullopt;
  }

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

// The line end of this system's own text: "\n" on POSIX, "\r\n" on Windows.
// Defined by the platform layer the build chose, for text that follows the
// system's habits rather than the program's (the version lines).
std::string_view NativeLineEnd();

// The real system the program runs on, given main's arguments. Defined by the
// platform layer the build chose.
std::unique_ptr<System> MakeSystem(int argc, char** argv);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_SYSTEM_H_
