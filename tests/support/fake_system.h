// SPDX-License-Identifier: MIT
// An in-memory system for tests, every facet of the seam in one object:
// files and directories held as named entries (with owners, modes, links
// and access lists), scripted keys, a clock that moves only when told or
// when the program waits, recorded output, a typed log of the handles' file
// and directory operations (OpKind), and the settings that decide how each
// is answered (made, failed, refused, cut short or left waiting), when a
// signal comes, how much output a reader takes and where the system
// crashes.
#ifndef NICKTOOL_TESTS_SUPPORT_FAKE_SYSTEM_H_
#define NICKTOOL_TESTS_SUPPORT_FAKE_SYSTEM_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"
#include "support/fake_log.h"

namespace nicktool {

class FakeDisk;

// What the fake answers a request to set disk space aside.
enum class Reservation {
  kReserved,
  kNotOffered,  // a file system without reservations (EOPNOTSUPP)
  kRefused,     // not that much space (ENOSPC)
};

class FakeSystem final : public Console,
                         public Keyboard,
                         public Clock,
                         public FileSystem,
                         public Process {
 public:
  // The running user, and the owner of every entry not given another.
  static constexpr int64_t kUser = 1000;
  static constexpr int64_t kGroup = 1000;

  // One name: a regular file, a directory or a symbolic link. Names that
  // share an `id` are hard links of one file: a write through a handle
  // changes every entry of that id. A directory that holds entries need
  // not be stored; it then has the defaults below.
  struct FakeFile {
    std::string data;
    bool directory = false;
    bool read_only = false;  // opens for writing are refused
    unsigned mode = 0640;
    int64_t owner = kUser;
    int64_t group = kGroup;
    // For a directory: others may add and remove its entries.
    bool others_may_write = false;
    // Not empty: a symbolic link to this stored name.
    std::string link;
    // Its access list; empty for none.
    std::string access_list;
    // The file's identity; 0 is given a fresh one when first seen.
    uint64_t id = 0;
    // A device, a pipe or a socket: never to be opened (each open is
    // counted in `special_opens`).
    bool special = false;
    // The file system it lies on (another one: a mount; a FUSE one where
    // `fuse_mounts` names it).
    uint64_t volume = 1;
    // Its short (8.3) name, by which a Windows fake (`windows`) also finds
    // it in its directory; empty for none.
    std::string short_name;
  };
  struct KeyEvent {
    int64_t at_ns;  // the key arrives at this time on the fake clock
    KeyPoll kind;   // kKey, or kEndOfInput for redirected input ending
  };
  struct WriteRecord {
    std::string file;
    int64_t offset;
    std::string bytes;
    int64_t step = 0;  // the 1-based number of its operation
  };

  FakeSystem();
  ~FakeSystem();

  // --- Setting the stage ---
  // The system answers as Windows does: a directory finds a name whatever
  // its letter case and by an entry's short name (a stored spelling first),
  // lists each entry with its short name and reads an entry's own name as
  // it lists it; typed paths are rooted and spelled by the Windows rules
  // (platform/windows_names.h), a drive's root ("C:/", "//?/C:/") being the
  // stored root "/" (and "C:" the current directory) and no other root
  // opening. Else it answers as a case-sensitive POSIX system.
  bool windows = false;
  std::string command_line;
  // The length of a path handed over whole at its start; 0 for none.
  size_t whole_path = 0;
  bool stdout_redirected = true;
  bool stdin_redirected = true;
  int line_width = 80;
  bool utf8 = true;
  int64_t current_user = kUser;
  std::map<std::string, FakeFile> files;
  std::deque<KeyEvent> keys;
  int64_t now_ns = 0;
  // The system copies between files itself (else the program's buffer
  // does).
  bool copy_offered = false;
  // The access list a new file gets from its directory's default list.
  std::string inherited_access_list;
  // What a request to set disk space aside answers.
  Reservation reservation = Reservation::kReserved;
  // The groups of each user, for GroupsOf; a user not here is unknown.
  // The members of a group (MembersOf) are the users whose groups hold it.
  std::map<int64_t, std::vector<int64_t>> groups;
  std::vector<int64_t> unlisted_groups;
  // The names of users and groups, for UserName and GroupName.
  std::map<int64_t, std::string> user_names;
  std::map<int64_t, std::string> group_names;
  // The volumes that are FUSE file systems, each with the user who mounted
  // it (-1: a mount whose table line names none).
  std::map<uint64_t, int64_t> fuse_mounts;

  // --- How file and directory operations are answered ---
  // Runs as the operation of this 1-based number is made, before it; for
  // changing the stage under the run.
  std::map<int64_t, std::function<void(FakeSystem&)>> at_step;
  // Decides the answer to each operation as it is made (after `at_step`),
  // and the error number a failure carries; null, or kMade, for one made as
  // a working system would. The helpers below add to it; a later one
  // decides first for what it names.
  std::function<Reply(const Op&)> answer;
  // Answers `answer` to every operation of `kind` on `name` (a stored name
  // or its start; empty for any): Refuse(OpKind::kCreate) for a directory
  // that refuses new files, kRename for renames refused (the name became a
  // directory, say), kRemove for an append-only directory, kDirSync for a
  // directory held only to be passed through, kSyncFs for a file system
  // that cannot be synced, kCopyAcl for one that keeps no access lists,
  // kAsFile for no /proc to reopen files from their entries by, kMount for
  // no /proc to read the mount table from (the mount's id is still told),
  // kLock for another run holding the editing lock. A failure carries the
  // error number `code`, or where it is 0 the answer's own (Reply).
  void When(OpKind kind, Answer answer, std::string name = "",
            int64_t code = 0);
  void Refuse(OpKind kind, std::string name = "") {
    When(kind, Answer::kRefused, std::move(name));
  }
  // The operation of this 1-based number fails, writes short, or waits, its
  // failure carrying `code` as When's does.
  void AnswerAt(int64_t step, Answer answer, int64_t code = 0);
  void FailAt(int64_t step, int64_t code = 0) {
    AnswerAt(step, Answer::kFailed, code);
  }
  void ShortAt(int64_t step) { AnswerAt(step, Answer::kShort); }
  void WaitAt(int64_t step) { AnswerAt(step, Answer::kWaits); }
  // The system copies at most this many bytes per CopyRangeFrom call, as a
  // kernel that copies in pieces does; 0 for as many as asked.
  int64_t copy_piece_limit = 0;

  // --- The process ---
  // The process is stopped at the first of these times on the fake clock
  // and continued after the paired length of time: the clock moves on by
  // that length, and the next ResumedSinceLastAsked() answers true.
  std::deque<std::pair<int64_t, int64_t>> stops;
  // A termination signal comes as the operation of this 1-based number is
  // made (it still completes), or once the clock reaches `signal_at_ns`;
  // 0 and -1 for never.
  int64_t signal_at = 0;
  int64_t signal_at_ns = -1;
  // Runs as the output piece of this 0-based number is written, before it
  // is taken: a reader that stalls the run there while the stage changes
  // (a board editing a record, say).
  std::map<size_t, std::function<void(FakeSystem&)>> at_output_piece;
  // How many bytes in all the reader takes at once (WriteAtOnce), as a pipe
  // with that much room that nobody reads; nothing for no limit.
  std::optional<size_t> room_at_once;

  // --- A crash ---
  // The disk behind the stored files (fake_disk.h) holds the stage as it
  // stands at the run's first operation; from then on each file's content
  // and each directory's names reach it as that file or directory is
  // synced (a sync of the file system, through any of its files, commits
  // every file and name on it), and a crash keeps any subset of each file's
  // writes since, cut at sector boundaries, and a prefix of each
  // directory's name changes since. Changes made to `files` by the test
  // itself (from `at_step`, say) reach the disk only with a sync.
  //
  // The system crashes as the operation of this 1-based number is about to
  // be made: it is not made, and it and every later operation fail, so the
  // run stops there. 0 for none.
  int64_t crash_at = 0;
  // The disk as the crash left it (or, with no crash yet, as a crash now
  // would): what a power cut keeps of it (FakeDisk::Left) and what a kill
  // keeps (FakeDisk::Killed).
  FakeDisk Crashed();

  // --- What the run did ---
  std::string output;
  // What the run wrote to standard error.
  std::string error_output;
  // The size of each piece the output was written in, in order.
  std::vector<size_t> output_pieces;
  // The output already written when the first key poll was made, and when
  // the last wait for any key dropped the keys typed ahead.
  std::optional<std::string> output_at_first_poll;
  std::optional<std::string> output_at_any_key_wait;
  // The file and directory operations of OpKind, in order, as they were
  // made (each `step` its 1-based number); the questions tests ask of it
  // are in fake_log.h.
  std::vector<Op> log;
  // Writes through the opens of an existing file (the user file), in
  // order; the backup's are not kept here.
  std::vector<WriteRecord> writes;
  int open_handles = 0;
  // Opens of a special entry (a device, a pipe): none should ever be made.
  int special_opens = 0;
  bool key_mode = false;
  int key_mode_entries = 0;
  // How many times keys typed ahead were dropped: once in each wait for any
  // key. A poll after that finds a key at once where none is scripted (the
  // operator answers the prompt).
  int any_key_waits = 0;
  int finish_calls = 0;
  // Whether the program left the keyboard in key mode when it finished.
  bool key_mode_at_finish = false;
  // The run ended by a pending termination signal (EndByTermination).
  bool ended_by_termination = false;
  bool signal_came = false;

  // A directory entry of `owner`, which others may write to or not.
  static FakeFile DirectoryOf(int64_t owner = kUser,
                              bool others_may_write = false);
  // A directory, and a regular file holding `data`, of `owner` and `group`
  // with the permission bits `mode`.
  static FakeFile OwnedDirectory(int64_t owner, int64_t group, unsigned mode);
  static FakeFile OwnedFile(int64_t owner, int64_t group, unsigned mode,
                            std::string data);
  // A symbolic link of `owner` to the stored name `target`.
  static FakeFile LinkTo(std::string target, int64_t owner = kUser);

  // A device node (or a pipe) of `owner`.
  static FakeFile SpecialOf(int64_t owner = 0);

  // Adds a regular file.
  void AddFile(const std::string& name, std::string data);
  // Exchanges the stored names `a` and `b`, with everything stored below
  // them, in one step (as renameat2 with RENAME_EXCHANGE); either may be
  // missing.
  void Exchange(const std::string& a, const std::string& b);
  // Puts a new file (a new identity) at `name`, as a board that writes a
  // new file and renames it over the old one does.
  void ReplaceFile(const std::string& name, std::string data);
  // Opens the stored file `name` as the program's own opens do, for tests
  // of the layers that take an open file (counted as one operation); null
  // where that open fails.
  std::unique_ptr<File> Open(const std::string& name, OpenMode mode);
  // The names that are neither `keep` nor a directory: files a run left.
  std::vector<std::string> OtherFiles(
      const std::vector<std::string>& keep) const;

  // The run's view of this fake: every facet, and the command line staged.
  // Implicit, so that a test runs the program on the fake as it stands.
  // Its command line is handed over as one text, the leading options
  // taken off the front.
  operator System();  // NOLINT(google-explicit-constructor)

  bool StdoutRedirected() override { return stdout_redirected; }
  int LineWidth() override { return line_width; }
  GlyphForm Glyphs() override {
    return utf8 ? GlyphForm::kUtf8 : GlyphForm::kQuestionMark;
  }
  size_t Write(std::string_view bytes) override {
    Take(bytes);
    return bytes.size();
  }
  size_t WriteAtOnce(std::string_view bytes) override;
  void WriteError(std::string_view bytes) override {
    error_output.append(bytes);
  }
  bool StdinRedirected() override { return stdin_redirected; }
  bool BeginKeyPoll() override;
  void EndKeyPoll() override { key_mode = false; }
  KeyPoll PollKey(int64_t wait_ns) override;
  void DropTypedAhead() override;
  int64_t NowNs() override { return now_ns; }
  void Pause(int64_t ns) override { now_ns += ns; }
  bool ResumedSinceLastAsked() override;
  size_t RootLength(std::string_view path) override;
  std::string SpelledAsOpened(std::string_view name, NamePlace place) override;
  bool NamesAsTyped(std::string_view path) override;
  bool IsDeviceName(std::string_view name) override;
  Result<std::unique_ptr<Directory>> OpenStart(std::string_view path,
                                               std::string_view* rest) override;
  int64_t CurrentUser() override { return current_user; }
  std::optional<std::vector<int64_t>> GroupsOf(int64_t user) override {
    if (auto it = groups.find(user); it != groups.end()) return it->second;
    return std::nullopt;
  }
  // The users of `groups` whose groups hold `group`; nothing where
  // `group` is in `unlisted_groups` (a database that cannot list them).
  std::optional<std::vector<int64_t>> MembersOf(int64_t group) override;
  std::optional<std::string> UserName(int64_t user) override {
    if (auto it = user_names.find(user); it != user_names.end()) {
      return it->second;
    }
    return std::nullopt;
  }
  std::optional<std::string> GroupName(int64_t group) override {
    if (auto it = group_names.find(group); it != group_names.end()) {
      return it->second;
    }
    return std::nullopt;
  }
  bool TerminationPending() override;
  void EndByTermination() override;
  void Finish() override;

  // --- For the fake's handles ---
  // The handle that holds the editing lock of each file, by its identity.
  std::map<uint64_t, const File*> editing_locks;
  // Logs and counts one operation, runs what is to run at it, and says how
  // it is answered (kFailed for every one from a crash on).
  Answer Step(Op op);
  // The error of the operation Step made last, answered `answer` (not
  // kMade): the call `op`, on `path` (a directory's call), with the error
  // number the answer carries, else `code`, else the answer's own (Reply).
  IoError Failure(IoOp op, Answer answer, std::string_view path = {},
                  int64_t code = 0) const;
  // The entry stored at `name`, or, for a name under which entries are
  // stored, a directory; null when there is none.
  const FakeFile* Entry(const std::string& name);
  // The stored name `name` (one name, "." or "..") refers to in the stored
  // directory `dir` ("" the current directory, "/" the root): on a Windows
  // fake the entry stored under it, else the one whose name or short name
  // is equal to it ignoring case; otherwise `dir` and `name` joined.
  std::string Found(const std::string& dir, std::string_view name);
  // `name` with its links followed (at most a few, as a system does);
  // empty when a link leads nowhere.
  std::string Resolve(const std::string& name);
  // The stored name of the directory entry `id` now; empty when none.
  std::string DirectoryNamed(uint64_t id) const;
  // The mount of the entry or directory `name` on `volume`, as an Entry or
  // a Directory tells it (one operation).
  MountFacts MountOf(const std::string& name, uint64_t volume);
  // The identity of the entry at `name`, given one when it has none.
  uint64_t IdOf(const std::string& name);
  // The data of the file `id`, wherever it is stored (a file whose last
  // name was replaced lives on while handles hold it).
  std::string* DataOf(uint64_t id);
  // Sets the data of every name of the file `id`.
  void SetData(uint64_t id, const std::string& data);
  // Puts `bytes` at `offset` in the data of every name of the file `id`, as
  // SetData of its data so changed would, without copying the rest of it.
  void PutData(uint64_t id, int64_t offset, std::string_view bytes);
  // Every stored entry of the file `id`.
  std::vector<FakeFile*> EntriesOf(uint64_t id);
  // Sets `info`'s link count, owner, group and mode to the file `id`'s own
  // now, whatever its names (left as they are when it has none).
  void FileFactsOf(uint64_t id, EntryInfo* info);
  // Sets `info`'s permission bits, sticky and set-group-id bits from a
  // stored `mode` (which may hold 01000 and 02000).
  static void ModeFactsOf(unsigned mode, EntryInfo* info);
  // Keeps the data of a file that loses its last name.
  void Orphan(const std::string& name);
  // The read being made waits (read_waits_at); returns what it answers:
  // kEndedBySignal where the termination signal comes, else a failure.
  IoError WaitForTermination();
  // What the handles did to the file `id` or the directory stored as
  // `path`, for what a crash keeps (fake_disk.h): `bytes` written at
  // `offset`, the length set, the stored `names` of one directory changed
  // in one step (made, renamed, removed), a successful sync of the file, of
  // the directory's names, or of the file system `volume`.
  void Wrote(uint64_t id, int64_t offset, std::string_view bytes);
  void Truncated(uint64_t id, int64_t length);
  void NamesChanged(const std::vector<std::string>& names);
  void FileSynced(uint64_t id);
  void DirectorySynced(const std::string& path);
  void FileSystemSynced(uint64_t volume);
  // How many of the fake's handles are open on each file, by identity; a
  // test adds one for a program outside the run that holds the file open.
  // A Windows fake replaces no file that is open (fake_windows.cc).
  std::map<uint64_t, int> open_files;

 private:
  // Puts the stage on the disk, at the first operation.
  void StartDisk();
  // Gives every regular file its identity, as the disk keeps them by it.
  void IdentifyFiles();
  // OpenStart of a Windows fake (fake_windows.cc).
  Result<std::unique_ptr<Directory>> OpenWindowsStart(std::string_view path,
                                                      std::string_view* rest);
  // Takes one piece of output.
  void Take(std::string_view bytes);
  // The disk from the first operation on.
  std::unique_ptr<FakeDisk> disk_;
  uint64_t next_id_ = 1;
  // The error number the answer to the last operation carries; 0 for the
  // answer's own.
  int64_t last_code_ = 0;
  std::map<uint64_t, FakeFile> orphans_;
  friend class FakeDirectoryImpl;
};

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_FAKE_SYSTEM_H_
