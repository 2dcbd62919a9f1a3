// SPDX-License-Identifier: MIT
// The walk to the user file: each name opened once as an entry that is
// never followed and never opened for I/O, every fact read from that
// handle, links read from their own handles and walked the same way; the
// rules of the writing options judged from those facts once the file is
// open; and the check that the file is still the one its name refers to.
#include "files/user_file.h"

#include <deque>
#include <iterator>
#include <memory>
#include <vector>

#include "files/mount_rule.h"
#include "files/path_rules.h"
#include "files/writer_check.h"
#include "files/writer_rule.h"

namespace nicktool {

namespace {

// More links than this on one walk: the path is not found (as a system's
// own walk gives up on a loop).
constexpr int kMostLinks = 40;

// The walk's state: the names still to take, and the directory held.
class Walk {
 public:
  // `judged`, when not null, is the user file the writer rule is asked of
  // in place of the file found, and which the file found must not be.
  Walk(FileSystem& files, FileUse use, const FoundFile* judged)
      : system_(files),
        editing_(use != FileUse::kReading),
        read_write_(use == FileUse::kEditing),
        judged_(judged),
        accounts_(files),
        running_user_(files.CurrentUser()) {}

  // Walks `path` (separated by '/'); the found file, or nothing (and
  // where a rule of the writing options refused it, refusal() says why).
  std::optional<FoundFile> Find(std::string_view path);

  const std::optional<Refusal>& refusal() const { return refusal_; }
  // Where Find found nothing because a call to the system failed, its
  // error (also where that failure is why a rule refused what it found).
  std::optional<IoError>& failure() { return failure_; }

 private:
  // Puts the names of `path` before those still to take, as PathNames
  // gives them.
  void PushNames(std::string_view path);
  // Holds `directory` (described by `info`, on `mount`) as the one to walk
  // from. Fails where the writing options' rules cannot judge it (its
  // access list cannot be read).
  Status Enter(std::unique_ptr<Directory> directory, const EntryInfo& info,
               const MountFacts& mount);
  // Notes `error`, where the walk ends for a failed call, and finds
  // nothing.
  std::nullopt_t Failed(std::optional<IoError> error) {
    failure_ = std::move(error);
    return std::nullopt;
  }
  // Finds nothing, for a path that ends at the directory `name`.
  std::nullopt_t NotAFile(std::string_view name) {
    return Failed(IoError{.op = IoOp::kOpen,
                          .fault = IoFault::kWrongKind,
                          .path = std::string(name)});
  }
  // The mount `handle` (an Entry or a Directory) lies on, read where the
  // mount rule applies (the writing options); whether the walk may look at
  // what lies there, reached from the held directory (`from_held`) or not
  // (the start, a parent).
  template <typename Handle>
  bool Admits(Handle& handle, bool from_held, MountFacts* mount);
  // Whether others may change the held directory's names; fails where
  // that cannot be judged (its access list cannot be read).
  Result<bool> Shared();
  // The writer rule over the walk so far, for the file opened with the
  // permissions `file`: true where whoever may change the path (and, for a
  // copy, whoever may write it) may write the file the rule is asked of;
  // else the refusal is noted.
  bool WritersMayWrite(const Permissions& file);
  // Notes why the walk refuses what it found, and the failed call that is
  // the cause where there is one; nothing, for the caller to return.
  std::nullopt_t Refuse(Refusal::Kind kind, std::string where = "",
                        Culprit who = {},
                        std::optional<IoError> cause = std::nullopt);
  // The held directory's spelling (as the walk came to it) with `name`
  // after it.
  std::string ShownWith(std::string_view name) const;
  // The regular file `entry` (named `name` in the held directory, with the
  // facts `info`), opened for I/O from its handle.
  Result<std::unique_ptr<File>> OpenHeld(Entry& entry, const std::string& name,
                                         const EntryInfo& info);
  Result<std::unique_ptr<File>> OpenHeldAs(Entry& entry,
                                           const std::string& name,
                                           const EntryInfo& info,
                                           OpenMode mode);

  FileSystem& system_;
  const bool editing_;     // the writing options' rules apply
  const bool read_write_;  // opened for writing where allowed
  const FoundFile* const judged_;
  Accounts accounts_;
  const int64_t running_user_;
  std::deque<std::string> names_;
  size_t typed_left_ = 0;  // how many of the last names_ are typed ones
  std::unique_ptr<Directory> owned_;  // the directory held, unless it is
                                      // typed_directory_
  Directory* at_ = nullptr;           // the directory held
  EntryInfo at_info_;
  MountFacts at_mount_;
  Permissions at_permissions_;  // for the writing options
  // Others may change the held directory's names (OthersMayChange): known
  // from the entry for the writing options, asked when first needed for
  // the listings.
  std::optional<bool> shared_;
  // Where the typed path's last name was found (a link's own directory
  // where it ends in one), and the name found there.
  std::unique_ptr<Directory> typed_directory_;
  std::string typed_name_;
  bool typed_shared_ = false;
  // What the typed path's last name held: its identity, and whether it is
  // a link.
  FileId typed_entry_;
  bool typed_link_ = false;
  // Each directory a name was looked up in, with the owner of the entry
  // the walk took there and its spelling, for the writer rule.
  struct Taken {
    Permissions dir;
    int64_t entry_owner;
    std::string shown;
  };
  std::vector<Taken> taken_;
  std::vector<Permissions> searched_;
  // The held directory as the walk came to it: '/'-separated, "/" for the
  // root, "." for the current directory.
  std::string at_shown_;
  std::optional<Refusal> refusal_;
  std::optional<IoError> failure_;
};

std::nullopt_t Walk::Refuse(Refusal::Kind kind, std::string where, Culprit who,
                            std::optional<IoError> cause) {
  refusal_ = Refusal{kind, std::move(where), who};
  failure_ = std::move(cause);
  return std::nullopt;
}

std::string Walk::ShownWith(std::string_view name) const {
  if (name == "..") {
    if (at_shown_ == "." || at_shown_ == ".." || at_shown_.ends_with("/..")) {
      return at_shown_ == "." ? ".." : at_shown_ + "/..";
    }
    const size_t cut = at_shown_.rfind('/', at_shown_.size() - 1);
    if (cut == std::string::npos) return ".";
    // A root keeps its separator ("/", "C:/").
    if (cut + 1 == at_shown_.size()) return at_shown_;
    return at_shown_.substr(
        0, cut == 0 || at_shown_[cut - 1] == ':' ? cut + 1 : cut);
  }
  if (at_shown_ == ".") return std::string(name);
  if (at_shown_.ends_with("/")) return at_shown_ + std::string(name);
  return at_shown_ + "/" + std::string(name);
}

void Walk::PushNames(std::string_view path) {
  std::vector<std::string> names = PathNames(path);
  names_.insert(names_.begin(), std::make_move_iterator(names.begin()),
                std::make_move_iterator(names.end()));
}

Status Walk::Enter(std::unique_ptr<Directory> directory, const EntryInfo& info,
                   const MountFacts& mount) {
  owned_ = std::move(directory);
  at_ = owned_.get();
  at_info_ = info;
  at_mount_ = mount;
  shared_.reset();
  if (!editing_) return {};
  Result<bool> shared = Shared();
  if (!shared.ok()) return std::move(shared.error());
  return {};
}

template <typename Handle>
bool Walk::Admits(Handle& handle, bool from_held, MountFacts* mount) {
  if (!editing_) return true;
  *mount = handle.Mount();
  return MayLookInto(*mount, from_held ? &at_mount_ : nullptr, running_user_);
}

Result<bool> Walk::Shared() {
  if (shared_) return *shared_;
  Result<AccessListRead> list = at_->ReadAccessList();
  if (!list.ok()) return std::move(list.error());
  at_permissions_ = PermissionsOf(at_info_, *list);
  shared_ = OthersMayChange(accounts_, at_info_, at_permissions_);
  return *shared_;
}

bool Walk::WritersMayWrite(const Permissions& file) {
  // A copy decides what is written into the user file: whoever may change
  // its path, and whoever may write it, must be able to write the user
  // file by the way the user file was found.
  const Permissions& written = judged_ ? judged_->permissions : file;
  const std::vector<Permissions>& path = judged_ ? judged_->path : searched_;
  for (const Taken& t : taken_) {
    const WriterCheck check =
        CheckEntryWriters(accounts_, t.dir, t.entry_owner, written, path);
    if (check.passed) continue;
    if (!check.who) {
      Refuse(Refusal::Kind::kUnjudged, t.shown);
    } else {
      Refuse(Refusal::Kind::kWriter, t.shown, *check.who);
    }
    return false;
  }
  if (judged_ == nullptr) return true;
  const WriterCheck check =
      CheckCopyWriters(accounts_, file, searched_, written, path);
  if (check.passed) return true;
  if (!check.who) {
    Refuse(Refusal::Kind::kFileUnjudged);
  } else {
    Refuse(Refusal::Kind::kCopyWriter, "", *check.who);
  }
  return false;
}

Result<std::unique_ptr<File>> Walk::OpenHeldAs(Entry& entry,
                                               const std::string& name,
                                               const EntryInfo& info,
                                               OpenMode mode) {
  Result<std::unique_ptr<File>> reopened = entry.OpenAsFile(mode);
  if (!reopened.Is(IoFault::kNotOffered)) return reopened;
  // Only by name where no one else can put another entry under it; the
  // open is kept only when it found the file the entry held.
  Result<bool> shared = Shared();
  if (!shared.ok()) return std::move(shared.error());
  if (*shared) return reopened;
  Result<std::unique_ptr<File>> file = at_->OpenFileByName(name, mode);
  if (file.ok() && (*file)->Info().id != info.id) {
    return IoError{
        .op = IoOp::kOpen, .fault = IoFault::kWrongKind, .path = name};
  }
  return file;
}

Result<std::unique_ptr<File>> Walk::OpenHeld(Entry& entry,
                                             const std::string& name,
                                             const EntryInfo& info) {
  if (read_write_) {
    Result<std::unique_ptr<File>> file =
        OpenHeldAs(entry, name, info, OpenMode::kReadWrite);
    if (file.ok()) return file;
  }
  return OpenHeldAs(entry, name, info, OpenMode::kReadOnly);
}

std::optional<FoundFile> Walk::Find(std::string_view path) {
  std::string_view rest;
  Result<std::unique_ptr<Directory>> start = system_.OpenStart(path, &rest);
  at_shown_ = rest.size() < path.size()
                  ? std::string(path.substr(0, path.size() - rest.size()))
                  : ".";
  if (!start.ok()) return Failed(start.error());
  MountFacts start_mount;
  if (!Admits(**start, false, &start_mount)) {
    if (start_mount.table != MountTable::kRead) return std::nullopt;
    return Refuse(Refusal::Kind::kUserMount, at_shown_);
  }
  const EntryInfo start_info = (*start)->Info();
  if (Status entered = Enter(std::move(*start), start_info, start_mount);
      !entered.ok()) {
    return Refuse(Refusal::Kind::kUnjudged, at_shown_, {},
                  std::move(entered.error()));
  }
  PushNames(rest);
  typed_left_ = names_.size();
  if (names_.empty()) return std::nullopt;
  const bool as_typed = system_.NamesAsTyped(path);

  int links = 0;
  while (!names_.empty()) {
    const std::string typed = std::move(names_.front());
    names_.pop_front();
    const bool typed_name = typed_left_ == names_.size() + 1;
    const bool typed_last = typed_name && --typed_left_ == 0;
    if (typed == ".") {
      if (names_.empty()) return NotAFile(typed);  // a directory at the end
      continue;
    }
    // A name the system reads as a device is never looked up.
    if (system_.IsDeviceName(typed)) {
      if (names_.empty()) return Refuse(Refusal::Kind::kNotRegular);
      return std::nullopt;
    }
    // The directory's names choose the name; its open is its only look.
    // The typed path's names are trimmed as the system trims them, unless
    // its root keeps them as typed; those of a link's text are taken as
    // they are.
    NamePlace place = typed_last ? NamePlace::kLast : NamePlace::kOnTheWay;
    if (!typed_name || as_typed) place = NamePlace::kAsIs;
    NameMiss miss = NameMiss::kNoSuchName;
    const std::optional<std::string> name =
        MatchName(*at_, system_.SpelledAsOpened(typed, place),
                  editing_ && *shared_, &miss);
    if (!name) {
      if (miss == NameMiss::kSeveral) {
        return Refuse(Refusal::Kind::kCaseTwins, at_shown_);
      }
      if (miss == NameMiss::kUnlisted) {
        return Refuse(Refusal::Kind::kUnlisted, at_shown_);
      }
      return Failed(IoError{.op = IoOp::kLookUp,
                            .fault = IoFault::kNoSuchName,
                            .path = std::string(typed)});
    }
    Result<std::unique_ptr<Entry>> opened = at_->OpenEntry(*name);
    if (!opened.ok()) return Failed(opened.error());
    const std::unique_ptr<Entry> entry = std::move(*opened);
    // Its mount is judged before anything is asked of what lies there.
    MountFacts mount;
    if (!Admits(*entry, *name != "..", &mount)) {
      // Without the mount table, the not-found message.
      if (mount.table != MountTable::kRead) return std::nullopt;
      return Refuse(Refusal::Kind::kUserMount, ShownWith(*name));
    }
    const EntryInfo info = entry->Info();
    if (info.kind == EntryKind::kMissing) return Failed(info.error);
    if (editing_) {
      // Whoever may rename or replace the entry taken here could have put
      // any other there.
      searched_.push_back(at_permissions_);
      taken_.push_back({at_permissions_, info.owner, at_shown_});
    }
    // Another file system mounted on a name that others could have put
    // there (a parent is no such name).
    if (editing_ && *shared_ && *name != ".." &&
        info.id.volume != at_info_.id.volume) {
      return Refuse(Refusal::Kind::kSharedMount, ShownWith(*name));
    }
    if (typed_last) {
      typed_name_ = *name;
      typed_shared_ = editing_ && *shared_;
      typed_entry_ = info.id;
      typed_link_ = info.kind == EntryKind::kSymlink;
      if (owned_.get() == at_) typed_directory_ = std::move(owned_);
    }

    if (info.kind == EntryKind::kSymlink) {
      if (++links > kMostLinks) return std::nullopt;
      const Result<std::string> target = entry->ReadLink();
      if (!target.ok()) return Failed(target.error());
      if (target->empty()) return std::nullopt;
      std::string_view link_rest = *target;
      if (system_.RootLength(*target) > 0) {
        Result<std::unique_ptr<Directory>> root =
            system_.OpenStart(*target, &link_rest);
        if (!root.ok()) return Failed(root.error());
        at_shown_ = target->substr(0, target->size() - link_rest.size());
        MountFacts root_mount;
        if (!Admits(**root, false, &root_mount)) {
          if (root_mount.table != MountTable::kRead) return std::nullopt;
          return Refuse(Refusal::Kind::kUserMount, at_shown_);
        }
        const EntryInfo root_info = (*root)->Info();
        if (Status entered = Enter(std::move(*root), root_info, root_mount);
            !entered.ok()) {
          return Refuse(Refusal::Kind::kUnjudged, at_shown_, {},
                        std::move(entered.error()));
        }
      }
      PushNames(link_rest);
      continue;
    }
    if (info.kind == EntryKind::kDirectory) {
      if (names_.empty()) return NotAFile(*name);  // a directory at the end
      Result<std::unique_ptr<Directory>> next = entry->OpenAsDirectory();
      if (!next.ok()) return Failed(next.error());
      const std::string shown = ShownWith(*name);
      if (Status entered = Enter(std::move(*next), info, mount);
          !entered.ok()) {
        return Refuse(Refusal::Kind::kUnjudged, shown, {},
                      std::move(entered.error()));
      }
      at_shown_ = shown;
      continue;
    }
    // A device, a pipe or a socket is never opened; a file must be last.
    if (!names_.empty()) return std::nullopt;
    if (info.kind != EntryKind::kRegular) {
      return Refuse(Refusal::Kind::kNotRegular);
    }
    Result<std::unique_ptr<File>> opened_file = OpenHeld(*entry, *name, info);
    if (!opened_file.ok()) return Failed(opened_file.error());
    std::unique_ptr<File> file = std::move(*opened_file);
    const EntryInfo held = file->Info();
    if (held.kind == EntryKind::kMissing) return Failed(held.error);
    if (held.kind != EntryKind::kRegular || held.id != info.id) {
      return std::nullopt;
    }
    if (judged_ != nullptr && judged_->id == held.id) {
      return Refuse(Refusal::Kind::kIsUserFile);
    }
    Permissions permissions;
    if (editing_) {
      Result<AccessListRead> list = file->ReadAccessList();
      if (!list.ok()) {
        return Refuse(Refusal::Kind::kFileUnjudged, "", {},
                      std::move(list.error()));
      }
      permissions = PermissionsOf(held, *list);
      if (!WritersMayWrite(permissions)) return std::nullopt;
    }
    if (!typed_directory_) return std::nullopt;
    FoundFile found{.directory = std::move(typed_directory_),
                    .name = std::move(typed_name_),
                    .file = std::move(file),
                    .id = held.id,
                    .permissions = std::move(permissions),
                    .path = std::move(searched_),
                    .directory_shared = typed_shared_,
                    .running_user = running_user_,
                    .by_link = std::nullopt};
    if (typed_link_) {
      found.by_link = FoundFile::ByLink{
          typed_entry_, owned_.get() == at_ ? std::move(owned_) : nullptr,
          *name};
    }
    return found;
  }
  return std::nullopt;
}

}  // namespace

FindResult FindUserFile(FileSystem& files, const CommandPath& typed,
                        FileUse use, const FoundFile* user_file) {
  const std::string& path = typed.system;
  if (path.empty() || path.back() == '/') return {};
  if (use == FileUse::kCopy && user_file == nullptr) return {};
  Walk walk(files, use, use == FileUse::kCopy ? user_file : nullptr);
  FindResult result;
  result.file = walk.Find(path);
  if (result.file) return result;
  result.refusal = walk.refusal();
  if (walk.failure()) {
    result.failure = std::move(walk.failure());
    result.failure->path = typed.typed;
  }
  return result;
}

bool StillNamed(FoundFile& found) {
  const EntryInfo held = found.file->Info();
  const std::optional<EntryInfo> named =
      LookWithin(*found.directory, found.name, found.running_user);
  if (held.kind == EntryKind::kMissing || !named ||
      named->kind == EntryKind::kMissing) {
    return false;
  }
  if (!found.by_link) return named->id == held.id;
  // No link is followed again: the name still holds the link the walk
  // followed, and the file still has the name it was found by.
  Directory& directory =
      found.by_link->directory ? *found.by_link->directory : *found.directory;
  const std::optional<EntryInfo> own =
      LookWithin(directory, found.by_link->name, found.running_user);
  return named->id == found.by_link->link && own &&
         own->kind == EntryKind::kRegular && own->id == held.id;
}

}  // namespace nicktool
