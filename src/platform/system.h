// SPDX-License-Identifier: MIT
// The one seam between the program and the operating system, in facets:
// everything the program asks of the system goes through them and through
// the handles (file.h, directory.h), so the whole program can run against
// the real system or against an in-memory fake.
#ifndef NICKTOOL_PLATFORM_SYSTEM_H_
#define NICKTOOL_PLATFORM_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/leading_options.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/io_result.h"

namespace nicktool {

// How the system is to read a name of a path: as it reads a typed path's
// names, one before the last (a directory on the way) or the last; or as it
// is (a name of a link's text, or of a path whose root has the system take
// its names as typed).
enum class NamePlace { kOnTheWay, kLast, kAsIs };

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
  // The leading options taken off the front, before `text` (each an exact
  // first argument, core/leading_options.h).
  LeadingOptions leading;
};

// What one look at the keyboard (or redirected standard input) found.
enum class KeyPoll {
  kNone,
  kKey,
  kEndOfInput,  // redirected input has ended, or the console is closing
  kUnanswered,  // the console did not answer (a failed wait or read): the
                // abort window polls on; a wait for one key ends
};

// How a terminal on standard output is given the PC's glyphs: the console
// writer's form of every byte of an item it shows.
enum class GlyphForm {
  kQuestionMark,  // it takes plain ASCII only: a byte outside the printable
                  // ASCII range is shown as "?" (NUL as a blank)
  kUtf8,          // it takes UTF-8 (the locale's character set): each glyph
                  // in UTF-8
  kPcBytes,       // it takes the PC's own bytes and shows each as its glyph
                  // (the Windows console): a byte below 0x20 comes after a
                  // NUL, which tells it from the line ends' control bytes
};

// Standard output: where it goes, how wide its lines are, and two ways of
// writing to it; and standard error, for the lines that say why. Errors
// writing either are never reported.
class Console {
 public:
  Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  virtual ~Console() = default;

  // True when standard output is not a terminal. Decided once, at start.
  virtual bool StdoutRedirected() = 0;

  // The output line width in columns, read once at start; 80 when unknown.
  virtual int LineWidth() = 0;

  // How a terminal on standard output is given the PC's glyphs.
  virtual GlyphForm Glyphs() = 0;

  // Writes `bytes` to standard output now, waiting on the reader for as
  // long as it takes. Nothing is buffered here (the console writer is the
  // program's one output buffer). Returns how many bytes standard output is
  // done with: all of them, also when the write failed (nobody is reading:
  // the rest is lost), or fewer when the write was cut short (a signal came
  // while the reader was waited on): the caller goes on with the rest.
  virtual size_t Write(std::string_view bytes) = 0;

  // Writes only as much of `bytes` as standard output takes at once,
  // without waiting on the reader (a pipe's atomic amount at a time).
  // Returns how many bytes standard output is done with: fewer than all
  // when it took no more at once; all when the write failed (the rest is
  // lost, as Write loses it). On Windows, whose anonymous pipes offer no
  // write that returns at once, this is Write.
  virtual size_t WriteAtOnce(std::string_view bytes) = 0;

  // Writes `bytes` to standard error, all of them, waiting on the reader
  // as Write does; a failed write loses the rest. The bytes are the PC's,
  // as standard output's are.
  virtual void WriteError(std::string_view bytes) = 0;
};

// The keyboard, or standard input where it is redirected.
class Keyboard {
 public:
  Keyboard() = default;
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;
  virtual ~Keyboard() = default;

  // True when standard input is not a terminal. Decided once, at start.
  virtual bool StdinRedirected() = 0;

  // Brackets a stretch of key polls: on a terminal, input is switched to
  // single keys without echo or signal keys, and switched back at the end.
  // BeginKeyPoll() returns true when it switched them on now (false when
  // they were on already, or input is no terminal). EndKeyPoll() is safe to
  // call when BeginKeyPoll() was not.
  virtual bool BeginKeyPoll() = 0;
  virtual void EndKeyPoll() = 0;

  // Waits at most `wait_ns` nanoseconds for a key and takes it. A key that
  // sends several bytes is taken whole.
  virtual KeyPoll PollKey(int64_t wait_ns) = 0;

  // Drops the keys typed so far and not yet taken.
  virtual void DropTypedAhead() = 0;
};

// Time as the run sees it.
class Clock {
 public:
  Clock() = default;
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;
  virtual ~Clock() = default;

  // A monotonic clock in nanoseconds.
  virtual int64_t NowNs() = 0;

  // Sleeps for `ns` nanoseconds; a hang-up or termination signal
  // (Process::TerminationPending) may end it sooner.
  virtual void Pause(int64_t ns) = 0;

  // True when the process was stopped and continued (SIGCONT) since the
  // last call; false on a system where a program is not stopped so.
  virtual bool ResumedSinceLastAsked() = 0;
};

// Where the file walk starts, how the system spells the names it opens,
// and who is running.
class FileSystem {
 public:
  FileSystem() = default;
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;
  virtual ~FileSystem() = default;

  // The directory a path starts from: its root where `path` (separated by
  // '/') begins with one, else the current directory. `*rest` gets the part
  // of `path` after the root. Fails when it cannot be opened (the error's
  // path is `path`).
  virtual Result<std::unique_ptr<Directory>> OpenStart(
      std::string_view path, std::string_view* rest) = 0;

  // How many leading characters of `path` (separated by '/') name its
  // root: "/" on POSIX; on Windows also a drive ("C:", "C:/") or a share
  // ("//server/share/"). 0 for a path relative to the current directory.
  // Pure: looks nothing up.
  virtual size_t RootLength(std::string_view path) = 0;

  // A name of a path as this system opens it, read as `place` says: on
  // Windows a directory on the way loses a single trailing dot and the last
  // name its trailing dots and blanks, and but for kAsIs a name of dots
  // only (but "." and "..") gives "", which names nothing
  // (platform/windows_names.h); elsewhere it is `name` itself. Pure.
  virtual std::string SpelledAsOpened(std::string_view name,
                                      NamePlace /*place*/) {
    return std::string(name);
  }

  // True when the root of `path` (separated by '/') has the system take
  // every name after it as typed, trimming none (SpelledAsOpened's kAsIs):
  // on Windows a path that begins with "//?/"; elsewhere never. Pure.
  virtual bool NamesAsTyped(std::string_view /*path*/) { return false; }

  // True when the system reads `name`, wherever it stands in a path, as a
  // device rather than an entry of the directory (on Windows CON, NUL,
  // COM1 and the others, with any extension); elsewhere never. Pure.
  virtual bool IsDeviceName(std::string_view /*name*/) { return false; }

  // The running user's number; -1 on a system without numbered owners.
  virtual int64_t CurrentUser() = 0;

  // The groups the user `user` is a member of, its own group among them;
  // nothing when the system cannot tell (no such user, no numbered owners).
  virtual std::optional<std::vector<int64_t>> GroupsOf(int64_t user) {
    (void)user;
    return std::nullopt;
  }

  // The users the account database lists as members of the group `group`:
  // those its entry names and those whose own group it is, each once.
  // Nothing when the system cannot tell (no such group, a database that
  // cannot be read, no numbered owners).
  virtual std::optional<std::vector<int64_t>> MembersOf(int64_t group) {
    (void)group;
    return std::nullopt;
  }

  // The account database's name of the user `user`, or of the group
  // `group`; nothing where it has none.
  virtual std::optional<std::string> UserName(int64_t user) {
    (void)user;
    return std::nullopt;
  }
  virtual std::optional<std::string> GroupName(int64_t group) {
    (void)group;
    return std::nullopt;
  }
};

// The process's life: a request to end, and its end.
class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  virtual ~Process() = default;

  // True once a hang-up or termination signal has come. The program then
  // finishes the step it is in (the record being edited, say), writes its
  // buffered output (only what standard output takes at once, see
  // EndingOutput), closes its files and calls EndByTermination(). A signal
  // that was ignored when the program started stays ignored and never sets
  // this.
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

// A system as a run takes it: each facet, and the command line it handed
// over. Each step is given only the facets it uses.
struct System {
  Console& console;
  Keyboard& keyboard;
  Clock& clock;
  FileSystem& files;
  Process& process;
  RawCommandLine command_line;
};

// The real system: the platform's object behind the facets, kept for the
// run by whoever holds this.
class Platform {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  virtual ~Platform() = default;

  // Its facets and the command line it was made with.
  virtual System Facets() = 0;
};

// The line end of this system's own text: "\n" on POSIX, "\r\n" on Windows.
// Defined by the platform layer the build chose, for text that follows the
// system's habits rather than the program's (the version lines).
std::string_view NativeLineEnd();

// The real system the program runs on, given main's arguments. Defined by the
// platform layer the build chose.
std::unique_ptr<Platform> MakeSystem(int argc, char** argv);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_SYSTEM_H_
