// SPDX-License-Identifier: MIT
// The fake system's directories: their names are the stored paths below
// them; entries, files and new files are opened from them, and names made,
// moved and removed in them, each call one operation of the fake's log.
#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_access_list.h"
#include "support/fake_files.h"

namespace nicktool {

// A handle holds a path and perhaps an id, not the directory's contents, so each call sees the
// stage as it is at that moment. The calls that log a step do so before they change anything
// stored, so a staged failure leaves the files as they were. Errors carry the name the caller
// gave, not the stored path.
class FakeDirectoryImpl final : public Directory {
 public:
  FakeDirectoryImpl(FakeFileSystem& system, std::string path, uint64_t id = 0)
      : system_(system), path_(std::move(path)), id_(id) {}

  // Built on ReadListedNames, so it costs one kNames operation and fails as that does; only the
  // names are kept.
  Result<std::vector<std::string>> ReadNames() override {
    Result<std::vector<ListedName>> listed = ReadListedNames();
    if (!listed.ok()) return std::move(listed.error());
    std::vector<std::string> names;
    for (ListedName& entry : *listed) names.push_back(std::move(entry.name));
    return names;
  }

  // A short name is listed only by a Windows fake, as only it finds one.
  Result<std::vector<ListedName>> ReadListedNames() override {
    if (const Answer answer =
            system_.Step({.kind = OpKind::kNames, .name = Path()});
        answer != Answer::kMade) {
      return system_.Failure(IoOp::kListNames, answer);
    }
    return ListStoredNames(system_, Path());
  }

  EntryInfo Lookup(std::string_view name, Follow follow) override {
    if (const Answer answer =
            system_.Step({.kind = OpKind::kLookup, .name = Named(name)});
        answer != Answer::kMade) {
      return MissingEntry(system_.Failure(IoOp::kLookUp, answer, name));
    }
    std::string full = Named(name);
    // The log holds the name as asked for; a link is followed only afterwards. Without kFollow the
    // link itself is described. Failures come back inside the EntryInfo, not as an error result.
    if (follow == Follow::kFollow) full = system_.Resolve(full);
    return InfoAt(full, IoOp::kLookUp, name);
  }

  EntryInfo Info() override {
    if (const Answer answer =
            system_.Step({.kind = OpKind::kDirInfo, .name = Path()});
        answer != Answer::kMade) {
      return MissingEntry(system_.Failure(IoOp::kLookAt, answer));
    }
    return InfoAt(Path(), IoOp::kLookAt, "");
  }

  Result<AccessListRead> ReadAccessList() override {
    if (const Answer answer =
            system_.Step({.kind = OpKind::kReadAcl, .name = Path()});
        answer != Answer::kMade) {
      return system_.Failure(IoOp::kReadAccessList, answer);
    }
    const FakeFileSystem::FakeFile* entry = system_.Entry(Path());
    if (entry == nullptr) {
      return IoError{.op = IoOp::kReadAccessList, .code = ENOENT};
    }
    // The mode goes along because a text without a "group::" entry takes the owning group's
    // permissions from the mode's group bits.
    return FakeAccessList(entry->access_list, entry->mode);
  }

  MountFacts Mount() override {
    const FakeFileSystem::FakeFile* entry = system_.Entry(Path());
    // Where the directory's entry is gone, volume 1 stands in, so the question can still be asked.
    return system_.MountOf(Path(), entry != nullptr ? entry->volume : 1);
  }

  Result<std::unique_ptr<Directory>> OpenDirectory(
      std::string_view name) override {
    const std::string full = system_.Resolve(Named(name));
    if (const Answer answer =
            system_.Step({.kind = OpKind::kOpenDir, .name = Named(name)});
        answer != Answer::kMade) {
      return system_.Failure(IoOp::kOpen, answer, name);
    }
    const FakeFileSystem::FakeFile* entry = system_.Entry(full);
    if (entry == nullptr) return Error(IoOp::kOpen, ENOENT, name);
    if (!entry->directory) return Error(IoOp::kOpen, ENOTDIR, name);
    // The new handle is given no id, so it keeps the resolved path for good: if the directory is
    // renamed later, this handle still looks under the old name (see Path).
    return std::make_unique<FakeDirectoryImpl>(system_, full);
  }

  Result<std::unique_ptr<File>> OpenFile(std::string_view name,
                                         OpenMode mode) override {
    const std::string typed = Named(name);
    const std::string full = system_.Resolve(typed);
    if (const Answer answer =
            system_.Step({.kind = OpKind::kOpen,
                          .name = typed,
                          .for_writing = mode != OpenMode::kReadOnly});
        answer != Answer::kMade) {
      return system_.Failure(IoOp::kOpen, answer, name);
    }
    const FakeFileSystem::FakeFile* entry = system_.Entry(full);
    // Counted before the kind is checked, so a test can see that the run tried to open a special
    // file even though the caller gets kWrongKind and no handle.
    if (entry != nullptr && entry->special) ++system_.special_opens;
    if (entry == nullptr) return Error(IoOp::kOpen, ENOENT, name);
    if (entry->directory || entry->special) return WrongKind(name);
    // Comes after the kind check, so a directory or special file is reported as the wrong kind
    // whatever its permissions are.
    if (FakeOpenRefused(system_, *entry, mode)) {
      return Error(IoOp::kOpen, EACCES, name);
    }
    return MakeFakeFileHandle(system_, full, system_.IdOf(full), mode,
                              /*records=*/true);
  }

  Result<std::unique_ptr<BackupFile>> CreateNew(
      std::string_view name) override {
    // Where the system finds names ignoring case or by a short name, the
    // name already there is the one taken.
    const std::string full = Named(name);
    const Answer answer = system_.Step({.kind = OpKind::kCreate, .name = full});
    // A staged refusal is held back until the name has been looked up. With kCreate refused, a
    // name already there still gives EEXIST with kExists, and just a free name gives kRefused.
    // Other failures return here.
    if (answer != Answer::kMade && answer != Answer::kRefused) {
      return system_.Failure(IoOp::kCreate, answer, name);
    }
    // A directory that is gone takes no file; a name taken (a link too)
    // stays as it is, before any refusal, as on a real system; a read-only
    // directory refuses a new one.
    const FakeFileSystem::FakeFile* directory = system_.Entry(Path());
    if (directory == nullptr) return Error(IoOp::kCreate, ENOENT, name);
    if (system_.Entry(full) != nullptr) {
      IoError taken = Error(IoOp::kCreate, EEXIST, name);
      taken.fault = IoFault::kExists;
      return taken;
    }
    if (answer == Answer::kRefused || directory->read_only) {
      IoError refused = system_.Failure(IoOp::kCreate, Answer::kRefused, name);
      refused.fault = IoFault::kRefused;
      return refused;
    }
    FakeFileSystem::FakeFile file;
    // The file starts open to its owner alone. Where a list is inherited, the group bits are its
    // mask, and being 0 they keep the list's named users and groups from any access until a mode
    // is set.
    file.mode = 0600;
    file.owner = system_.current_user;
    file.access_list = system_.inherited_access_list;
    // The entry must be stored before NamesChanged, which passes `files` on to the disk for it to
    // see the new name.
    system_.files[full] = file;
    const uint64_t id = system_.IdOf(full);
    system_.NamesChanged({full});
    return MakeFakeBackupHandle(system_, full, id, false);
  }

  Status Rename(std::string_view from, std::string_view to) override {
    const std::string source = Named(from);
    const std::string target = Named(to);
    if (const Answer answer = system_.Step(
            {.kind = OpKind::kRename, .name = source, .to = target});
        answer != Answer::kMade) {
      return system_.Failure(IoOp::kRename, answer, from);
    }
    // The source has to be stored under exactly this name; a link there is moved itself, not
    // followed.
    if (system_.files.count(source) == 0) {
      return Error(IoOp::kRename, ENOENT, from);
    }
    const FakeFileSystem::FakeFile* there = system_.Entry(target);
    // A directory at the target refuses the rename whatever the source is, and the error carries
    // `from`, though the trouble lies with the target.
    if (there != nullptr && there->directory) {
      return Error(IoOp::kRename, EISDIR, from);
    }
    // Windows replaces no file that is open (fake_windows.cc).
    if (system_.windows && there != nullptr &&
        StoredKind(*there) == EntryKind::kRegular &&
        system_.open_files.count(system_.IdOf(target)) != 0) {
      return RenameOverOpenFile(system_, Path(), from, to);
    }
    // `target` is the stored name found for `to`, which may be spelled differently where case is
    // ignored or a short name matches, so the name as typed is handed on too.
    MoveStoredName(system_, Path(), source, target, to);
    return {};
  }

  Status Remove(std::string_view name) override {
    const std::string full = Named(name);
    if (const Answer answer =
            system_.Step({.kind = OpKind::kRemove, .name = full});
        answer != Answer::kMade) {
      return system_.Failure(IoOp::kRemove, answer, name);
    }
    if (system_.files.count(full) == 0) {
      return Error(IoOp::kRemove, ENOENT, name);
    }
    // The count check above matters here as well: on a missing name, operator[] would add an empty
    // file to the stage.
    if (system_.files[full].directory) {
      return Error(IoOp::kRemove, EISDIR, name);
    }
    // Orphan needs the name while its entry is still stored, and NamesChanged needs `files`
    // without it, so the erase has to stay between the two.
    system_.Orphan(full);
    system_.files.erase(full);
    system_.NamesChanged({full});
    return {};
  }

  Status Sync() override {
    if (const Answer answer =
            system_.Step({.kind = OpKind::kDirSync, .name = Path()});
        answer != Answer::kMade) {
      return system_.Failure(IoOp::kSync, answer);
    }
    // Reached only when the sync was answered as made. After a failed one the disk is not told, so
    // name changes since the last sync are not recorded as synced.
    system_.DirectorySynced(Path());
    return {};
  }

  Result<std::unique_ptr<Entry>> OpenEntry(std::string_view name) override {
    if (const Answer answer =
            system_.Step({.kind = OpKind::kEntry, .name = Named(name)});
        answer != Answer::kMade) {
      return system_.Failure(IoOp::kOpen, answer, name);
    }
    // The name is not resolved, so for a link the entry is the link itself. A null entry means
    // that nothing is stored there.
    std::unique_ptr<Entry> entry = MakeFakeEntry(system_, Named(name));
    if (!entry) return Error(IoOp::kOpen, ENOENT, name);
    return entry;
  }

  // Unlike OpenFile, this does not follow a link in the last name: the entry itself is judged, and
  // a link fails with ELOOP. The link test has to come before the test for a regular file, which
  // would otherwise report a link as the wrong kind.
  Result<std::unique_ptr<File>> OpenFileByName(std::string_view name,
                                               OpenMode mode) override {
    if (const Answer answer =
            system_.Step({.kind = OpKind::kOpenByName,
                          .name = Named(name),
                          .for_writing = mode != OpenMode::kReadOnly});
        answer != Answer::kMade) {
      return system_.Failure(IoOp::kOpen, answer, name);
    }
    const std::string full = Named(name);
    const FakeFileSystem::FakeFile* entry = system_.Entry(full);
    if (entry != nullptr && entry->special) ++system_.special_opens;
    if (entry == nullptr) return Error(IoOp::kOpen, ENOENT, name);
    // O_NOFOLLOW on a link.
    if (StoredKind(*entry) == EntryKind::kSymlink) {
      return Error(IoOp::kOpen, ELOOP, name);
    }
    if (StoredKind(*entry) != EntryKind::kRegular) return WrongKind(name);
    if (FakeOpenRefused(system_, *entry, mode)) {
      return Error(IoOp::kOpen, EACCES, name);
    }
    return MakeFakeFileHandle(system_, full, system_.IdOf(full), mode, true);
  }

 private:
  // The system's error `code` for the call `op` on `name`.
  static IoError Error(IoOp op, int64_t code, std::string_view name) {
    return IoError{.op = op, .code = code, .path = std::string(name)};
  }
  // What is there is not a regular file: nothing was opened.
  static IoError WrongKind(std::string_view name) {
    return IoError{.op = IoOp::kOpen,
                   .fault = IoFault::kWrongKind,
                   .path = std::string(name)};
  }

  // The stored name `name` refers to in this directory.
  std::string Named(std::string_view name) {
    return system_.Found(Path(), name);
  }

  // The directory's stored name now: where its entry was renamed to, for
  // a stored one.
  std::string Path() {
    // With an id, the path is looked up anew on each use: a directory opened as "a" and renamed to
    // "b" gives "b", so names are then found below "b". If no name has the id any more, the path
    // it was opened by is used. Id 0 means the path is fixed.
    if (id_ == 0) return path_;
    const std::string now = system_.DirectoryNamed(id_);
    return now.empty() ? path_ : now;
  }

  // What is stored at `full`, looked at by the call `op` on `name`.
  EntryInfo InfoAt(const std::string& full, IoOp op, std::string_view name) {
    // The ENOENT error is made up front, so that a missing entry is reported with the caller's own
    // call and name.
    return StoredEntryInfo(system_, full, Error(op, ENOENT, name));
  }

  FakeFileSystem& system_;
  std::string path_;
  uint64_t id_;
};

// With a nonzero id the handle follows the directory through renames; the form below, without one,
// stays with its path.
std::unique_ptr<Directory> MakeFakeDirectoryHandle(FakeFileSystem& system,
                                                   std::string path,
                                                   uint64_t id) {
  return std::make_unique<FakeDirectoryImpl>(system, std::move(path), id);
}

std::unique_ptr<Directory> MakeFakeDirectory(FakeFileSystem& system,
                                             std::string path) {
  return std::make_unique<FakeDirectoryImpl>(system, std::move(path));
}

}  // namespace nicktool
