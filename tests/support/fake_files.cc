// SPDX-License-Identifier: MIT
// The fake system's handles: its files, read and written by identity so
// that a name replaced under a handle leaves the handle on the old file,
// and its directories, whose names are the stored paths below them.
#include "support/fake_files.h"

#include <algorithm>
#include <cerrno>
#include <map>

#include "support/fake_access_list.h"

namespace nicktool {

bool FakeOpenRefused(const FakeSystem& system, const FakeSystem::FakeFile& file,
                     OpenMode mode) {
  if (file.read_only && mode != OpenMode::kReadOnly) return true;
  return system.current_user != 0 && file.owner != system.current_user &&
         (file.mode & 077) == 0;
}

std::string JoinStoredName(const std::string& dir, std::string_view name) {
  if (name == ".") return dir;
  if (name == "..") {
    const size_t cut = dir.rfind('/');
    if (cut == std::string::npos) return "";
    return cut == 0 ? "/" : dir.substr(0, cut);
  }
  if (dir.empty()) return std::string(name);
  if (dir == "/") return "/" + std::string(name);
  return dir + "/" + std::string(name);
}

namespace {

EntryKind KindOf(const FakeSystem::FakeFile& file) {
  if (!file.link.empty()) return EntryKind::kSymlink;
  if (file.special) return EntryKind::kOther;
  return file.directory ? EntryKind::kDirectory : EntryKind::kRegular;
}

class FakeHandle final : public File {
 public:
  // Writes through a handle that `records` them are kept in `writes`.
  FakeHandle(FakeSystem& system, std::string name, uint64_t id, OpenMode mode,
             bool records = false)
      : system_(system),
        name_(std::move(name)),
        id_(id),
        mode_(mode),
        records_(records) {
    ++system_.open_handles;
  }
  ~FakeHandle() override {
    if (open_) --system_.open_handles;
    Unlock();
  }

  int64_t ReadAt(int64_t offset, char* buf, int64_t n) override {
    const Answer answer = Ask(
        {.kind = OpKind::kRead, .name = name_, .offset = offset, .length = n});
    if (answer == Answer::kWaits && open_) {
      return system_.WaitForTermination();
    }
    if (answer != Answer::kMade) return -1;
    const std::string* data = system_.DataOf(id_);
    if (data == nullptr) return -1;
    const auto size = static_cast<int64_t>(data->size());
    const int64_t got = std::clamp<int64_t>(size - offset, 0, n);
    std::copy_n(data->data() + std::min(offset, size), got, buf);
    return got;
  }

  int64_t WriteAt(int64_t offset, const char* bytes, int64_t n) override {
    const Answer answer = Ask(
        {.kind = OpKind::kWrite, .name = name_, .offset = offset, .length = n});
    const bool cut = answer == Answer::kShort;
    if ((answer != Answer::kMade && !cut) || mode_ == OpenMode::kReadOnly) {
      return 0;
    }
    const int64_t put = cut ? n / 2 : n;
    system_.PutData(id_, offset,
                    std::string_view(bytes, static_cast<size_t>(put)));
    system_.Wrote(id_, offset, std::string(bytes, put));
    if (records_) {
      system_.writes.push_back({name_, offset, std::string(bytes, put),
                                static_cast<int64_t>(system_.log.size())});
    }
    return put;
  }

  int64_t Size() override {
    if (Fails({.kind = OpKind::kSize, .name = name_})) return -1;
    return static_cast<int64_t>(system_.DataOf(id_)->size());
  }

  bool Truncate(int64_t length) override {
    if (Fails({.kind = OpKind::kTruncate, .name = name_, .length = length}) ||
        mode_ == OpenMode::kReadOnly) {
      return false;
    }
    std::string data = *system_.DataOf(id_);
    data.resize(static_cast<size_t>(length), '\0');
    system_.SetData(id_, data);
    system_.Truncated(id_, length);
    return true;
  }

  bool Sync() override {
    if (Fails({.kind = OpKind::kSync, .name = name_})) return false;
    system_.FileSynced(id_);
    return true;
  }

  EntryInfo Info() override {
    if (Fails({.kind = OpKind::kInfo, .name = name_})) return {};
    return InfoOf();
  }

  LockResult LockForEditing() override {
    const Answer answer = Ask({.kind = OpKind::kLock, .name = name_});
    if (answer == Answer::kRefused && open_) return LockResult::kHeldByAnother;
    if (answer != Answer::kMade) return LockResult::kNotLocked;
    // One handle holds it until it closes; every other is refused.
    const File*& holder = system_.editing_locks[id_];
    if (holder != nullptr && holder != this) return LockResult::kHeldByAnother;
    holder = this;
    return LockResult::kLocked;
  }

  bool SetOwner(int64_t owner) override {
    if (Fails({.kind = OpKind::kOwner, .name = name_})) return false;
    // Only the superuser may give a file away.
    if (system_.current_user != 0 && owner != system_.current_user) {
      return false;
    }
    for (FakeSystem::FakeFile* f : system_.EntriesOf(id_)) f->owner = owner;
    return true;
  }

  bool SetGroup(int64_t group) override {
    if (Fails({.kind = OpKind::kGroup, .name = name_})) return false;
    for (FakeSystem::FakeFile* f : system_.EntriesOf(id_)) f->group = group;
    return true;
  }

  bool SetMode(uint32_t mode) override {
    if (Fails({.kind = OpKind::kMode, .name = name_})) return false;
    for (FakeSystem::FakeFile* f : system_.EntriesOf(id_)) {
      if (f->owner != system_.current_user && system_.current_user != 0) {
        return false;
      }
      f->mode = mode;
    }
    return true;
  }

  AccessListCopy CopyAccessListFrom(File& source) override {
    const Answer answer = Ask({.kind = OpKind::kCopyAcl, .name = name_});
    if (answer != Answer::kMade && (answer != Answer::kRefused || !open_)) {
      return AccessListCopy::kFailed;
    }
    const auto& from = static_cast<FakeHandle&>(source);
    std::string list;
    unsigned mask = 0;
    for (FakeSystem::FakeFile* f : system_.EntriesOf(from.id_)) {
      list = f->access_list;
      mask = f->mode & 070;
    }
    if (!list.empty() && answer == Answer::kRefused) {
      return AccessListCopy::kFailed;
    }
    for (FakeSystem::FakeFile* f : system_.EntriesOf(id_)) {
      f->access_list = list;
      // A list comes with its mask, which the group bits hold.
      if (!list.empty()) f->mode = (f->mode & ~070u) | mask;
    }
    return list.empty() ? AccessListCopy::kNone : AccessListCopy::kCopied;
  }

  AccessListRead ReadAccessList() override {
    if (Fails({.kind = OpKind::kReadAcl, .name = name_})) {
      return {AccessListRead::State::kUnreadable, {}, EIO};
    }
    return FakeAccessList(ListOf(id_), InfoOf().mode);
  }

  bool SetAccessList(const std::vector<AccessEntry>& entries,
                     uint32_t mode) override {
    if (Fails({.kind = OpKind::kSetAcl, .name = name_})) return false;
    for (FakeSystem::FakeFile* f : system_.EntriesOf(id_)) {
      if (f->owner != system_.current_user && system_.current_user != 0) {
        return false;
      }
      f->access_list = FakeAccessListText(entries);
      f->mode = mode & 0777;
    }
    return true;
  }

  AccessListMatch MatchAccessList(File& source) override {
    if (Fails({.kind = OpKind::kMatchAcl, .name = name_})) {
      return AccessListMatch::kOther;
    }
    const std::string mine = ListOf(id_);
    if (mine.empty()) return AccessListMatch::kNone;
    return mine == ListOf(static_cast<FakeHandle&>(source).id_)
               ? AccessListMatch::kSame
               : AccessListMatch::kOther;
  }

  Reservation Reserve(int64_t length) override {
    if (Fails({.kind = OpKind::kReserve, .name = name_, .length = length})) {
      return Reservation::kRefused;
    }
    return system_.reservation;
  }

  bool SyncFileSystem() override {
    if (Fails({.kind = OpKind::kSyncFs, .name = name_})) return false;
    const std::vector<FakeSystem::FakeFile*> names = system_.EntriesOf(id_);
    system_.FileSystemSynced(names.empty() ? 1 : names.front()->volume);
    return true;
  }

  int64_t CopyRangeFrom(File& source, int64_t offset, int64_t n) override {
    if (!system_.copy_offered) return kCopyNotOffered;
    if (Fails({.kind = OpKind::kCopyRange,
               .name = name_,
               .offset = offset,
               .length = n})) {
      return -1;
    }
    const auto& from = static_cast<FakeHandle&>(source);
    const std::string& in = *system_.DataOf(from.id_);
    if (offset >= static_cast<int64_t>(in.size())) return 0;
    if (system_.copy_piece_limit > 0) {
      n = std::min(n, system_.copy_piece_limit);
    }
    const std::string piece =
        in.substr(static_cast<size_t>(offset), static_cast<size_t>(n));
    system_.PutData(id_, offset, piece);
    system_.Wrote(id_, offset, piece);
    return static_cast<int64_t>(piece.size());
  }

  bool Close() override {
    const bool failed =
        system_.Step({.kind = OpKind::kClose, .name = name_}) != Answer::kMade;
    if (open_) --system_.open_handles;
    open_ = false;
    Unlock();
    return !failed;
  }

 private:
  // Counts the operation and says how it is answered: kFailed on a closed
  // handle.
  Answer Ask(Op op) {
    const Answer answer = system_.Step(std::move(op));
    return open_ ? answer : Answer::kFailed;
  }
  // Counts the operation; true when it is not made as asked (chosen to
  // fail, or the handle is closed).
  bool Fails(Op op) { return Ask(std::move(op)) != Answer::kMade; }

  void Unlock() {
    if (auto it = system_.editing_locks.find(id_);
        it != system_.editing_locks.end() && it->second == this) {
      system_.editing_locks.erase(it);
    }
  }

  std::string ListOf(uint64_t id) {
    std::string list;
    for (FakeSystem::FakeFile* f : system_.EntriesOf(id)) list = f->access_list;
    return list;
  }

  EntryInfo InfoOf() {
    std::vector<FakeSystem::FakeFile*> names = system_.EntriesOf(id_);
    EntryInfo info;
    info.kind = EntryKind::kRegular;
    info.id = {names.empty() ? 1 : names.front()->volume, id_};
    system_.FileFactsOf(id_, &info);
    return info;
  }

  FakeSystem& system_;
  std::string name_;
  uint64_t id_;
  OpenMode mode_;
  bool records_;
  bool open_ = true;
};

}  // namespace

class FakeDirectoryImpl final : public Directory {
 public:
  FakeDirectoryImpl(FakeSystem& system, std::string path, uint64_t id = 0)
      : system_(system), path_(std::move(path)), id_(id) {}

  bool ReadNames(std::vector<std::string>* names) override {
    names->clear();
    std::vector<ListedName> listed;
    if (!ReadListedNames(&listed)) return false;
    for (ListedName& entry : listed) names->push_back(std::move(entry.name));
    return true;
  }

  // A short name is listed only by a Windows fake, as only it finds one.
  bool ReadListedNames(std::vector<ListedName>* names) override {
    names->clear();
    if (Fails({.kind = OpKind::kNames, .name = Path()})) return false;
    std::map<std::string, std::string> found;
    const std::string prefix =
        Path().empty() ? "" : (Path() == "/" ? "/" : Path() + "/");
    for (const auto& [stored, file] : system_.files) {
      if (stored.compare(0, prefix.size(), prefix) != 0) continue;
      std::string rest = stored.substr(prefix.size());
      if (rest.empty() || (prefix.empty() && rest.front() == '/')) continue;
      const size_t cut = rest.find('/');
      std::string& short_name = found[rest.substr(0, cut)];
      if (cut == std::string::npos && system_.windows) {
        short_name = file.short_name;
      }
    }
    for (auto& [name, short_name] : found) {
      names->push_back({name, std::move(short_name)});
    }
    return true;
  }

  EntryInfo Lookup(std::string_view name, Follow follow) override {
    if (Fails({.kind = OpKind::kLookup, .name = Named(name)})) return {};
    std::string full = Named(name);
    if (follow == Follow::kFollow) full = system_.Resolve(full);
    return InfoAt(full);
  }

  EntryInfo Info() override {
    if (Fails({.kind = OpKind::kDirInfo, .name = Path()})) return {};
    return InfoAt(Path());
  }

  AccessListRead ReadAccessList() override {
    if (Fails({.kind = OpKind::kReadAcl, .name = Path()})) {
      return {AccessListRead::State::kUnreadable, {}, EIO};
    }
    const FakeSystem::FakeFile* entry = system_.Entry(Path());
    if (entry == nullptr)
      return {AccessListRead::State::kUnreadable, {}, ENOENT};
    return FakeAccessList(entry->access_list, entry->mode);
  }

  MountFacts Mount() override {
    const FakeSystem::FakeFile* entry = system_.Entry(Path());
    return system_.MountOf(Path(), entry != nullptr ? entry->volume : 1);
  }

  std::unique_ptr<Directory> OpenDirectory(std::string_view name) override {
    const std::string full = system_.Resolve(Named(name));
    if (Fails({.kind = OpKind::kOpenDir, .name = Named(name)})) {
      return nullptr;
    }
    const FakeSystem::FakeFile* entry = system_.Entry(full);
    if (entry == nullptr || !entry->directory) return nullptr;
    return std::make_unique<FakeDirectoryImpl>(system_, full);
  }

  std::unique_ptr<File> OpenFile(std::string_view name,
                                 OpenMode mode) override {
    const std::string typed = Named(name);
    const std::string full = system_.Resolve(typed);
    if (Fails({.kind = OpKind::kOpen,
               .name = typed,
               .for_writing = mode != OpenMode::kReadOnly})) {
      return nullptr;
    }
    const FakeSystem::FakeFile* entry = system_.Entry(full);
    if (entry != nullptr && entry->special) ++system_.special_opens;
    if (entry == nullptr || entry->directory || entry->special) return nullptr;
    if (FakeOpenRefused(system_, *entry, mode)) return nullptr;
    return std::make_unique<FakeHandle>(system_, full, system_.IdOf(full), mode,
                                        /*records=*/true);
  }

  NewFile CreateNew(std::string_view name) override {
    NewFile made;
    // Where the system finds names ignoring case or by a short name, the
    // name already there is the one taken.
    const std::string full = Named(name);
    const Answer answer = system_.Step({.kind = OpKind::kCreate, .name = full});
    if (answer != Answer::kMade && answer != Answer::kRefused) return made;
    // A directory that is gone takes no file; a name taken (a link too)
    // stays as it is, before any refusal, as on a real system; a read-only
    // directory refuses a new one.
    const FakeSystem::FakeFile* directory = system_.Entry(Path());
    if (directory == nullptr) return made;
    if (system_.Entry(full) != nullptr) {
      made.result = Creation::kExists;
      return made;
    }
    if (answer == Answer::kRefused || directory->read_only) {
      made.result = Creation::kRefused;
      return made;
    }
    FakeSystem::FakeFile file;
    file.mode = 0600;
    file.owner = system_.current_user;
    file.access_list = system_.inherited_access_list;
    system_.files[full] = file;
    made.result = Creation::kCreated;
    made.file = std::make_unique<FakeHandle>(system_, full, system_.IdOf(full),
                                             OpenMode::kReadWrite);
    return made;
  }

  bool Rename(std::string_view from, std::string_view to) override {
    const std::string source = Named(from);
    const std::string target = Named(to);
    if (Fails({.kind = OpKind::kRename, .name = source, .to = target}) ||
        system_.files.count(source) == 0) {
      return false;
    }
    const FakeSystem::FakeFile* there = system_.Entry(target);
    if (there != nullptr && there->directory) return false;
    if (there != nullptr) system_.Orphan(target);
    FakeSystem::FakeFile moved = system_.files[source];
    system_.files.erase(source);
    // What `to` found (by its short name, say) goes; the file moved takes
    // `to` as spelled.
    system_.files.erase(target);
    system_.files[JoinStoredName(Path(), to)] = moved;
    return true;
  }

  bool Remove(std::string_view name) override {
    const std::string full = Named(name);
    if (Fails({.kind = OpKind::kRemove, .name = full}) ||
        system_.files.count(full) == 0 || system_.files[full].directory) {
      return false;
    }
    system_.Orphan(full);
    system_.files.erase(full);
    return true;
  }

  bool Sync() override {
    if (Fails({.kind = OpKind::kDirSync, .name = Path()})) return false;
    system_.DirectorySynced(Path());
    return true;
  }

  std::unique_ptr<Entry> OpenEntry(std::string_view name) override {
    if (Fails({.kind = OpKind::kEntry, .name = Named(name)})) {
      return nullptr;
    }
    return MakeFakeEntry(system_, Named(name));
  }

  std::unique_ptr<File> OpenFileByName(std::string_view name,
                                       OpenMode mode) override {
    if (Fails({.kind = OpKind::kOpenByName,
               .name = Named(name),
               .for_writing = mode != OpenMode::kReadOnly})) {
      return nullptr;
    }
    const std::string full = Named(name);
    const FakeSystem::FakeFile* entry = system_.Entry(full);
    if (entry != nullptr && entry->special) ++system_.special_opens;
    if (entry == nullptr || KindOf(*entry) != EntryKind::kRegular ||
        entry->special || FakeOpenRefused(system_, *entry, mode)) {
      return nullptr;
    }
    return MakeFakeFileHandle(system_, full, system_.IdOf(full), mode, true);
  }

 private:
  // Counts the operation; true when it is not made as asked.
  bool Fails(Op op) { return system_.Step(std::move(op)) != Answer::kMade; }

  // The stored name `name` refers to in this directory.
  std::string Named(std::string_view name) {
    return system_.Found(Path(), name);
  }

  // The directory's stored name now: where its entry was renamed to, for
  // a stored one.
  std::string Path() {
    if (id_ == 0) return path_;
    const std::string now = system_.DirectoryNamed(id_);
    return now.empty() ? path_ : now;
  }

  EntryInfo InfoAt(const std::string& full) {
    const FakeSystem::FakeFile* entry = system_.Entry(full);
    if (entry == nullptr) return {};
    EntryInfo info;
    info.kind = KindOf(*entry);
    info.id = {entry->volume, system_.IdOf(full)};
    info.links = entry->directory ? 1 : system_.EntriesOf(info.id.index).size();
    info.owner = entry->owner;
    info.group = entry->group;
    FakeSystem::ModeFactsOf(entry->mode, &info);
    info.others_may_write = entry->others_may_write;
    return info;
  }

  FakeSystem& system_;
  std::string path_;
  uint64_t id_;
};

std::unique_ptr<Directory> MakeFakeDirectoryHandle(FakeSystem& system,
                                                   std::string path,
                                                   uint64_t id) {
  return std::make_unique<FakeDirectoryImpl>(system, std::move(path), id);
}

std::unique_ptr<File> MakeFakeFileHandle(FakeSystem& system, std::string name,
                                         uint64_t id, OpenMode mode,
                                         bool records) {
  return std::make_unique<FakeHandle>(system, std::move(name), id, mode,
                                      records);
}

std::unique_ptr<Directory> MakeFakeDirectory(FakeSystem& system,
                                             std::string path) {
  return std::make_unique<FakeDirectoryImpl>(system, std::move(path));
}

}  // namespace nicktool
