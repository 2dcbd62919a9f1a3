// SPDX-License-Identifier: MIT
// The in-memory file system for tests: its stored entries (fake_store.h)
// opened through the fake's handles, each of their file and directory
// operations logged and answered as the test decided (fake_answers.h), the
// settings of the system itself and where it crashes, and the disk behind
// it (fake_disk.h), its own.
#ifndef NICKTOOL_TESTS_SUPPORT_FAKE_FILE_SYSTEM_H_
#define NICKTOOL_TESTS_SUPPORT_FAKE_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"
#include "support/fake_accounts.h"
#include "support/fake_answers.h"
#include "support/fake_log.h"
#include "support/fake_process.h"
#include "support/fake_store.h"

namespace nicktool {

class FakeDisk;

// What the fake answers a request to set disk space aside.
enum class Reservation {
  kReserved,
  kNotOffered,  // a file system without reservations (EOPNOTSUPP)
  kRefused,     // not that much space (ENOSPC)
};

class FakeFileSystem : public FakeStore,
                       public FakeAnswers,
                       public FakeAccounts {
 public:
  struct WriteRecord {
    std::string file;
    int64_t offset;
    std::string bytes;
    int64_t step = 0;  // the 1-based number of its operation
  };

  // A read left waiting waits on `clock` until `process` has a termination
  // signal; a signal at an operation (`signal_at`) comes to `process`. Both
  // outlive this.
  FakeFileSystem(FakeClock& clock, FakeProcess& process);
  ~FakeFileSystem() override;

  // --- Setting the stage ---
  // The entries are FakeStore's, the accounts FakeAccounts'.
  // The system answers as Windows does: a directory finds a name whatever
  // its letter case and by an entry's short name (a stored spelling first),
  // lists each entry with its short name and reads an entry's own name as
  // it lists it; typed paths are rooted and spelled by the Windows rules
  // (platform/windows_names.h), a drive's root ("C:/", "//?/C:/") being the
  // stored root "/" (and "C:" the current directory) and no other root
  // opening. Else it answers as a case-sensitive POSIX system.
  bool windows = false;
  // The system copies between files itself (else the program's buffer
  // does).
  bool copy_offered = false;
  // The access list a new file gets from its directory's default list.
  std::string inherited_access_list;
  // What a request to set disk space aside answers.
  Reservation reservation = Reservation::kReserved;
  // The volumes that are FUSE file systems, each with the user who mounted
  // it (-1: a mount whose table line names none).
  std::map<uint64_t, int64_t> fuse_mounts;
  // The system copies at most this many bytes per CopyRangeFrom call, as a
  // kernel that copies in pieces does; 0 for as many as asked.
  int64_t copy_piece_limit = 0;

  // --- The process ---
  // A termination signal comes as the operation of this 1-based number is
  // made (it still completes), as at `signal_at_ns` (FakeProcess); 0
  // for never.
  int64_t signal_at = 0;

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
  // Writes through the opens of an existing file (the user file), in
  // order; the backup's are not kept here.
  std::vector<WriteRecord> writes;
  int open_handles = 0;
  // Opens of a special entry (a device, a pipe): none should ever be made.
  int special_opens = 0;

  // Opens the stored file `name` as the program's own opens do, for tests
  // of the layers that take an open file (counted as one operation); null
  // where that open fails.
  std::unique_ptr<File> Open(const std::string& name, OpenMode mode);

  // --- The file system's calls ---
  size_t RootLength(std::string_view path) override;
  std::string SpelledAsOpened(std::string_view name, NamePlace place) override;
  bool NamesAsTyped(std::string_view path) override;
  bool IsDeviceName(std::string_view name) override;
  Result<std::unique_ptr<Directory>> OpenStart(std::string_view path,
                                               std::string_view* rest) override;
  // --- For the fake's handles ---
  // The handle that holds the editing lock of each file, by its identity.
  std::map<uint64_t, const File*> editing_locks;
  // Logs and counts one operation, runs what is to run at it, and says how
  // it is answered (kFailed for every one from a crash on).
  Answer Step(Op op);
  // The stored name `name` (one name, "." or "..") refers to in the stored
  // directory `dir` ("" the current directory, "/" the root): on a Windows
  // fake the entry stored under it, else the one whose name or short name
  // is equal to it ignoring case; otherwise `dir` and `name` joined.
  std::string Found(const std::string& dir, std::string_view name);
  // The mount of the entry or directory `name` on `volume`, as an Entry or
  // a Directory tells it (one operation).
  MountFacts MountOf(const std::string& name, uint64_t volume);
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
  // OpenStart of a Windows fake (fake_windows.cc).
  Result<std::unique_ptr<Directory>> OpenWindowsStart(std::string_view path,
                                                      std::string_view* rest);
  // The disk from the first operation on.
  std::unique_ptr<FakeDisk> disk_;
  FakeClock& clock_;
  FakeProcess& process_;
  friend class FakeDirectoryImpl;
};

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_FAKE_FILE_SYSTEM_H_
