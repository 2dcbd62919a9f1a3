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

// A read-only file refuses writing even to the superuser. Otherwise a user who is neither the
// superuser nor the owner is refused where the mode has no group or other bits at all: 0600 & 077
// is 0 and refuses, while 0640 & 077 is 040 and lets the open through. The owner's own bits are
// not looked at.
bool FakeOpenRefused(const FakeSystem& system, const FakeSystem::FakeFile& file,
                     OpenMode mode) {
  if (file.read_only && mode != OpenMode::kReadOnly) return true;
  return system.current_user != 0 && file.owner != system.current_user &&
         (file.mode & 077) == 0;
}

// The joining is done on the text alone, with no look at what is stored. ".." from "a/b" gives
// "a", from "a" gives "", from "/etc" gives "/", and it stays put at both the root and the current
// directory. The root needs its own case below, or its children would start with two slashes.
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

// The order decides: link text wins over the flags, and a regular file is what has neither text
// nor flag.
EntryKind KindOf(const FakeSystem::FakeFile& file) {
  if (!file.link.empty()) return EntryKind::kSymlink;
  if (file.special) return EntryKind::kOther;
  return file.directory ? EntryKind::kDirectory : EntryKind::kRegular;
}

// An operation first asks the system, which logs it and gives the test's answer, then makes its
// own checks, and last changes the store and tells the disk. The handle object may outlive its
// Close: operations asked through it after that are still logged but fail.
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
    // The count is kept by identity, so handles opened through different names of one file add up.
    // Closed takes back both counts.
    ++system_.open_files[id_];
  }
  // A handle dropped without Close gives back its counts and its lock but logs no operation. After
  // a Close both calls find nothing left to do.
  ~FakeHandle() override {
    Closed();
    Unlock();
  }

  Result<int64_t> ReadAt(int64_t offset, char* buf, int64_t n) override {
    const Answer answer = Ask(
        {.kind = OpKind::kRead, .name = name_, .offset = offset, .length = n});
    if (answer == Answer::kWaits && open_) {
      // The wait decides the error; just the offset of this read is added to it.
      IoError waited = system_.WaitForTermination();
      waited.offset = offset;
      return waited;
    }
    if (answer != Answer::kMade) return Failure(IoOp::kRead, answer, offset);
    const std::string* data = system_.DataOf(id_);
    if (data == nullptr) return Failure(IoOp::kRead, Answer::kFailed, offset);
    const auto size = static_cast<int64_t>(data->size());
    // The amount is held between 0 and `n`. With 10 bytes stored, a read of 5 at offset 8 gets 2,
    // and one at offset 12 gets 0, which is how the end of the file shows.
    const int64_t got = std::clamp<int64_t>(size - offset, 0, n);
    // The offset is capped at the size so that a read past the end does not form a pointer beyond
    // the data, even to copy nothing.
    std::copy_n(data->data() + std::min(offset, size), got, buf);
    return got;
  }

  Status WriteAt(int64_t offset, const char* bytes, int64_t n) override {
    const Answer answer = Ask(
        {.kind = OpKind::kWrite, .name = name_, .offset = offset, .length = n});
    // A short write is not turned away here: part of it is stored first and the error comes at the
    // end.
    const bool cut = answer == Answer::kShort;
    if (answer != Answer::kMade && !cut) {
      return Failure(IoOp::kWrite, answer, offset);
    }
    // The open mode is checked after the operation was asked, so a write through a read-only
    // handle still appears in the log.
    if (mode_ == OpenMode::kReadOnly) {
      return IoError{.op = IoOp::kWrite, .code = EBADF, .offset = offset};
    }
    // A short write stores half, rounded down: of 5 bytes 2 go in, and the error below names the
    // offset 2 bytes further on, where writing stopped.
    const int64_t put = cut ? n / 2 : n;
    system_.PutData(id_, offset,
                    std::string_view(bytes, static_cast<size_t>(put)));
    // PutData changes what the running system reads; this call separately records the bytes as not
    // yet synced, so that a crash can drop them.
    system_.Wrote(id_, offset, std::string(bytes, put));
    // The record holds the bytes stored, not those asked for, so a short write shows its half. The
    // size of the log serves as the operation's number.
    if (records_) {
      system_.writes.push_back({name_, offset, std::string(bytes, put),
                                static_cast<int64_t>(system_.log.size())});
    }
    if (cut) return Failure(IoOp::kWrite, answer, offset + put);
    return {};
  }

  Result<int64_t> Size() override {
    if (const Answer answer = Ask({.kind = OpKind::kSize, .name = name_});
        answer != Answer::kMade) {
      return Failure(IoOp::kSize, answer);
    }
    return static_cast<int64_t>(system_.DataOf(id_)->size());
  }

  Status Truncate(int64_t length) override {
    const Answer answer =
        Ask({.kind = OpKind::kTruncate, .name = name_, .length = length});
    if (answer != Answer::kMade) return Failure(IoOp::kTruncate, answer);
    if (mode_ == OpenMode::kReadOnly) {
      return IoError{.op = IoOp::kTruncate, .code = EBADF};
    }
    std::string data = *system_.DataOf(id_);
    // A length beyond the present one grows the file with zero bytes, so this serves for extending
    // as well as cutting.
    data.resize(static_cast<size_t>(length), '\0');
    system_.SetData(id_, data);
    // The disk gets the new length as a piece of its own, which a crash may keep or lose apart
    // from the writes around it.
    system_.Truncated(id_, length);
    return {};
  }

  Status Sync() override {
    if (const Answer answer = Ask({.kind = OpKind::kSync, .name = name_});
        answer != Answer::kMade) {
      return Failure(IoOp::kSync, answer);
    }
    // Reached only when the sync was made: after a failed one the file's writes remain unsynced
    // and a crash may still lose them.
    system_.FileSynced(id_);
    return {};
  }

  EntryInfo Info() override {
    if (const Answer answer = Ask({.kind = OpKind::kInfo, .name = name_});
        answer != Answer::kMade) {
      return MissingEntry(Failure(IoOp::kLookAt, answer));
    }
    return InfoOf();
  }

  Status LockForEditing() override {
    const Answer answer = Ask({.kind = OpKind::kLock, .name = name_});
    // The test can stand in for another run's lock by refusing the operation, with no second
    // handle needed.
    if (answer == Answer::kRefused && open_) return HeldByAnother();
    if (answer != Answer::kMade) return Failure(IoOp::kLock, answer);
    // One handle holds it until it closes; every other is refused.
    const File*& holder = system_.editing_locks[id_];
    // The lock goes by identity, so a handle opened under another name of the same file is refused
    // too. Asking again through the handle that already holds it succeeds.
    if (holder != nullptr && holder != this) return HeldByAnother();
    holder = this;
    return {};
  }

  Status SetOwner(int64_t owner) override {
    if (const Answer answer = Ask({.kind = OpKind::kOwner, .name = name_});
        answer != Answer::kMade) {
      return Failure(IoOp::kSetOwner, answer);
    }
    // Only the superuser may give a file away.
    if (system_.current_user != 0 && owner != system_.current_user) {
      return IoError{.op = IoOp::kSetOwner, .code = EPERM};
    }
    // Every stored name has its own copy of the file's facts, so a change must go to all names of
    // the identity or they would disagree. The other setters loop for the same reason.
    for (FakeSystem::FakeFile* f : system_.EntriesOf(id_)) f->owner = owner;
    return {};
  }

  Status SetGroup(int64_t group) override {
    if (const Answer answer = Ask({.kind = OpKind::kGroup, .name = name_});
        answer != Answer::kMade) {
      return Failure(IoOp::kSetGroup, answer);
    }
    // Unlike SetOwner, this compares no user: a group change fails only where the test's answer
    // makes it fail.
    for (FakeSystem::FakeFile* f : system_.EntriesOf(id_)) f->group = group;
    return {};
  }

  Status SetMode(uint32_t mode) override {
    if (const Answer answer = Ask({.kind = OpKind::kMode, .name = name_});
        answer != Answer::kMade) {
      return Failure(IoOp::kSetMode, answer);
    }
    for (FakeSystem::FakeFile* f : system_.EntriesOf(id_)) {
      // Only the owner or the superuser may change the mode, and the owner is read from the stored
      // entry at this moment, so an earlier SetOwner counts.
      if (f->owner != system_.current_user && system_.current_user != 0) {
        return IoError{.op = IoOp::kSetMode, .code = EPERM};
      }
      f->mode = mode;
    }
    return {};
  }

  Result<AccessListCopy> CopyAccessListFrom(File& source) override {
    const Answer answer = Ask({.kind = OpKind::kCopyAcl, .name = name_});
    // A refusal goes on past this point, because it stands for a volume without access lists,
    // which matters only if the source turns out to have one. On a closed handle it ends here.
    if (answer != Answer::kMade && (answer != Answer::kRefused || !open_)) {
      return Failure(IoOp::kCopyAccessList, answer);
    }
    // The cast is unchecked, so the source must be one of these handles too. Its entries are
    // looked up in this handle's system.
    const auto& from = static_cast<FakeHandle&>(source);
    std::string list;
    unsigned mask = 0;
    for (FakeSystem::FakeFile* f : system_.EntriesOf(from.id_)) {
      list = f->access_list;
      mask = f->mode & 070;
    }
    // A volume that keeps no lists takes none.
    if (!list.empty() && answer == Answer::kRefused) {
      return Failure(IoOp::kCopyAccessList, answer, -1, EOPNOTSUPP);
    }
    // With a list copied from a source of mode 0640, a target of mode 0600 becomes 0640: its group
    // bits are cleared and the source's 040 put in. An empty source list clears the target's list
    // and leaves its mode alone.
    for (FakeSystem::FakeFile* f : system_.EntriesOf(id_)) {
      f->access_list = list;
      // A list comes with its mask, which the group bits hold.
      if (!list.empty()) f->mode = (f->mode & ~070u) | mask;
    }
    return list.empty() ? AccessListCopy::kNone : AccessListCopy::kCopied;
  }

  Result<AccessListRead> ReadAccessList() override {
    if (const Answer answer = Ask({.kind = OpKind::kReadAcl, .name = name_});
        answer != Answer::kMade) {
      return Failure(IoOp::kReadAccessList, answer);
    }
    // InfoOf is used rather than Info, which would log a second operation for one call.
    return FakeAccessList(ListOf(id_), InfoOf().mode);
  }

  Status SetAccessList(const std::vector<AccessEntry>& entries,
                       uint32_t mode) override {
    if (const Answer answer = Ask({.kind = OpKind::kSetAcl, .name = name_});
        answer != Answer::kMade) {
      return Failure(IoOp::kSetAccessList, answer);
    }
    for (FakeSystem::FakeFile* f : system_.EntriesOf(id_)) {
      if (f->owner != system_.current_user && system_.current_user != 0) {
        return IoError{.op = IoOp::kSetAccessList, .code = EPERM};
      }
      f->access_list = FakeAccessListText(entries);
      // Only the nine permission bits are kept, so 04755 is stored as 0755. List and mode change
      // together in one operation.
      f->mode = mode & 0777;
    }
    return {};
  }

  Result<AccessListMatch> MatchAccessList(File& source) override {
    if (const Answer answer = Ask({.kind = OpKind::kMatchAcl, .name = name_});
        answer != Answer::kMade) {
      return Failure(IoOp::kReadAccessList, answer);
    }
    const std::string mine = ListOf(id_);
    // A file without a list answers kNone before the source is looked at, whatever list the source
    // has.
    if (mine.empty()) return AccessListMatch::kNone;
    return mine == ListOf(static_cast<FakeHandle&>(source).id_)
               ? AccessListMatch::kSame
               : AccessListMatch::kOther;
  }

  Status Reserve(int64_t length) override {
    if (const Answer answer =
            Ask({.kind = OpKind::kReserve, .name = name_, .length = length});
        answer != Answer::kMade) {
      return Failure(IoOp::kReserve, answer);
    }
    // The test's answer to the operation comes first, and this setting is consulted only when that
    // was kMade. A reservation that succeeds changes neither the content nor the length of the
    // file.
    switch (system_.reservation) {
      case Reservation::kReserved:
        break;
      case Reservation::kNotOffered:
        return IoError{.op = IoOp::kReserve,
                       .fault = IoFault::kNotOffered,
                       .code = EOPNOTSUPP};
      case Reservation::kRefused:
        return IoError{.op = IoOp::kReserve, .code = ENOSPC};
    }
    return {};
  }

  Status SyncFileSystem() override {
    if (const Answer answer = Ask({.kind = OpKind::kSyncFs, .name = name_});
        answer != Answer::kMade) {
      return Failure(IoOp::kSyncFileSystem, answer);
    }
    const std::vector<FakeSystem::FakeFile*> names = system_.EntriesOf(id_);
    // The handle stands for its whole volume: the sync covers all files and names there, not just
    // this file. A file left with no name counts as on volume 1, as in InfoOf.
    system_.FileSystemSynced(names.empty() ? 1 : names.front()->volume);
    return {};
  }

  Result<int64_t> CopyRangeFrom(File& source, int64_t offset,
                                int64_t n) override {
    // This answer comes before the operation is asked, so a system without copying logs nothing
    // for the call.
    if (!system_.copy_offered) {
      return IoError{.op = IoOp::kCopy,
                     .fault = IoFault::kNotOffered,
                     .code = EXDEV,
                     .offset = offset};
    }
    if (const Answer answer = Ask({.kind = OpKind::kCopyRange,
                                   .name = name_,
                                   .offset = offset,
                                   .length = n});
        answer != Answer::kMade) {
      return Failure(IoOp::kCopy, answer, offset);
    }
    const auto& from = static_cast<FakeHandle&>(source);
    const std::string& in = *system_.DataOf(from.id_);
    // Zero tells the caller that the source is used up. The check also keeps substr below from
    // throwing on an offset past the end.
    if (offset >= static_cast<int64_t>(in.size())) return int64_t{0};
    if (system_.copy_piece_limit > 0) {
      // With 10 bytes in the source and a limit of 4, calls at offsets 0, 4 and 8 copy 4, 4 and 2
      // bytes, and one at 10 returns 0. Callers must therefore go on from the count returned.
      n = std::min(n, system_.copy_piece_limit);
    }
    // The piece is a copy of its own, since `in` refers into the store that PutData is about to
    // change. The same offset is used in both files.
    const std::string piece =
        in.substr(static_cast<size_t>(offset), static_cast<size_t>(n));
    system_.PutData(id_, offset, piece);
    // The copy is unsynced like any write, but it is not added to `writes`, even through a handle
    // that records.
    system_.Wrote(id_, offset, piece);
    return static_cast<int64_t>(piece.size());
  }

  Status Close() override {
    // Step is called directly rather than through Ask, so the answer is not turned into a failure
    // by the handle being closed already.
    const Answer answer = system_.Step({.kind = OpKind::kClose, .name = name_});
    Status closed;
    // The error must be built before Closed runs, because Failure reports EBADF in place of its
    // own code once the handle counts as closed.
    if (answer != Answer::kMade) closed = Failure(IoOp::kClose, answer);
    // The handle is released even when the close reports an error, so a caller has nothing to
    // retry.
    Closed();
    Unlock();
    return closed;
  }

 private:
  // Counts the operation and says how it is answered: kFailed on a closed
  // handle.
  Answer Ask(Op op) {
    // The operation is logged and its hooks run even on a closed handle; only the answer is
    // replaced.
    const Answer answer = system_.Step(std::move(op));
    return open_ ? answer : Answer::kFailed;
  }
  // The error of the operation just asked, answered `answer`, at `offset`:
  // `code` where the test chose none (EBADF on a closed handle).
  IoError Failure(IoOp op, Answer answer, int64_t offset = -1,
                  int64_t code = 0) const {
    IoError error = system_.Failure(op, answer, {}, open_ ? code : EBADF);
    error.offset = offset;
    return error;
  }
  // Another run holds the editing lock.
  IoError HeldByAnother() const {
    IoError error = Failure(IoOp::kLock, Answer::kRefused, -1, EWOULDBLOCK);
    error.fault = IoFault::kHeldByAnother;
    return error;
  }

  void Closed() {
    // This makes a second call harmless, so Close followed by the destructor lowers the counts
    // once.
    if (!open_) return;
    --system_.open_handles;
    // The entry is erased at zero rather than left there, because Rename asks only whether the
    // identity is present: a zero left behind would make a closed file look open.
    if (--system_.open_files[id_] == 0) system_.open_files.erase(id_);
    open_ = false;
  }

  // Only the holder's own entry is erased, so closing another handle on the same file leaves the
  // lock in place. It also keeps the map from holding a pointer to a destroyed handle.
  void Unlock() {
    if (auto it = system_.editing_locks.find(id_);
        it != system_.editing_locks.end() && it->second == this) {
      system_.editing_locks.erase(it);
    }
  }

  std::string ListOf(uint64_t id) {
    std::string list;
    // The last name's list is the one returned; the setters write the same list to every name. A
    // file without names gives an empty list.
    for (FakeSystem::FakeFile* f : system_.EntriesOf(id)) list = f->access_list;
    return list;
  }

  // This logs no operation, so other methods can use it inside theirs. The kind is fixed, since
  // OpenFile and OpenFileByName turn away all else before a handle is made, and volume 1 is used
  // where no name is left.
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

// The handle keeps a name, not a listing: each call looks at the stored files as they are then, so
// it sees entries made or removed since it was opened. It is not counted in `open_handles` or
// `open_files`.
class FakeDirectoryImpl final : public Directory {
 public:
  FakeDirectoryImpl(FakeSystem& system, std::string path, uint64_t id = 0)
      : system_(system), path_(std::move(path)), id_(id) {}

  Result<std::vector<std::string>> ReadNames() override {
    // Only the listing below logs an operation, so both ways of reading names count as one.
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
    // The map lists each name once, however many stored paths run through it, and puts the names
    // in sorted order.
    std::map<std::string, std::string> found;
    // The slash at the end matters: with "a/" as prefix, listing "a" leaves out "ab/x". The
    // current directory has an empty prefix, which every stored name matches.
    const std::string prefix =
        Path().empty() ? "" : (Path() == "/" ? "/" : Path() + "/");
    for (const auto& [stored, file] : system_.files) {
      if (stored.compare(0, prefix.size(), prefix) != 0) continue;
      std::string rest = stored.substr(prefix.size());
      // An empty rest is the root's own entry while the root is listed. The second test keeps
      // absolute names out of the current directory's listing.
      if (rest.empty() || (prefix.empty() && rest.front() == '/')) continue;
      const size_t cut = rest.find('/');
      // Only the first part of the rest is a name here: listing "a", the stored "a/b/c" gives "b",
      // so a directory shows up through what lies below it even without an entry.
      std::string& short_name = found[rest.substr(0, cut)];
      // Only the entry itself sets the short name. A deeper path just makes sure the name is there
      // and must not blank a short name found earlier.
      if (cut == std::string::npos && system_.windows) {
        short_name = file.short_name;
      }
    }
    std::vector<ListedName> names;
    for (auto& [name, short_name] : found) {
      names.push_back({name, std::move(short_name)});
    }
    return names;
  }

  EntryInfo Lookup(std::string_view name, Follow follow) override {
    if (const Answer answer =
            system_.Step({.kind = OpKind::kLookup, .name = Named(name)});
        answer != Answer::kMade) {
      return MissingEntry(system_.Failure(IoOp::kLookUp, answer, name));
    }
    std::string full = Named(name);
    // The link is followed after the operation was answered, so a change the test makes at this
    // step is seen. Without kFollow a link is reported as itself.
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
    const FakeSystem::FakeFile* entry = system_.Entry(Path());
    if (entry == nullptr) {
      return IoError{.op = IoOp::kReadAccessList, .code = ENOENT};
    }
    return FakeAccessList(entry->access_list, entry->mode);
  }

  MountFacts Mount() override {
    const FakeSystem::FakeFile* entry = system_.Entry(Path());
    // A directory for which no entry is found counts as on volume 1.
    return system_.MountOf(Path(), entry != nullptr ? entry->volume : 1);
  }

  Result<std::unique_ptr<Directory>> OpenDirectory(
      std::string_view name) override {
    // The links are followed before Step, and the entry is looked up after it: a link the test
    // swaps at this operation is still followed as it stood, but what lies at its target is seen
    // as changed. The log gets the name before links are followed.
    const std::string full = system_.Resolve(Named(name));
    if (const Answer answer =
            system_.Step({.kind = OpKind::kOpenDir, .name = Named(name)});
        answer != Answer::kMade) {
      return system_.Failure(IoOp::kOpen, answer, name);
    }
    const FakeSystem::FakeFile* entry = system_.Entry(full);
    if (entry == nullptr) return Error(IoOp::kOpen, ENOENT, name);
    if (!entry->directory) return Error(IoOp::kOpen, ENOTDIR, name);
    // No identity is passed, so this handle stays with the name it was opened by, even if the
    // directory is renamed later.
    return std::make_unique<FakeDirectoryImpl>(system_, full);
  }

  Result<std::unique_ptr<File>> OpenFile(std::string_view name,
                                         OpenMode mode) override {
    const std::string typed = Named(name);
    // As in OpenDirectory, links are followed before the operation and the log holds the name
    // before that.
    const std::string full = system_.Resolve(typed);
    if (const Answer answer =
            system_.Step({.kind = OpKind::kOpen,
                          .name = typed,
                          .for_writing = mode != OpenMode::kReadOnly});
        answer != Answer::kMade) {
      return system_.Failure(IoOp::kOpen, answer, name);
    }
    const FakeSystem::FakeFile* entry = system_.Entry(full);
    // The count goes up before the entry is turned away below, so a test can see that the open was
    // tried although no handle came of it.
    if (entry != nullptr && entry->special) ++system_.special_opens;
    if (entry == nullptr) return Error(IoOp::kOpen, ENOENT, name);
    if (entry->directory || entry->special) return WrongKind(name);
    if (FakeOpenRefused(system_, *entry, mode)) {
      return Error(IoOp::kOpen, EACCES, name);
    }
    // Writes through this handle are recorded, as the file was there before; CreateNew leaves
    // recording off for the files it makes.
    return std::make_unique<FakeHandle>(system_, full, system_.IdOf(full), mode,
                                        /*records=*/true);
  }

  Result<std::unique_ptr<File>> CreateNew(std::string_view name) override {
    // Where the system finds names ignoring case or by a short name, the
    // name already there is the one taken.
    const std::string full = Named(name);
    const Answer answer = system_.Step({.kind = OpKind::kCreate, .name = full});
    if (answer != Answer::kMade && answer != Answer::kRefused) {
      return system_.Failure(IoOp::kCreate, answer, name);
    }
    // A directory that is gone takes no file; a name taken (a link too)
    // stays as it is, before any refusal, as on a real system; a read-only
    // directory refuses a new one.
    const FakeSystem::FakeFile* directory = system_.Entry(Path());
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
    FakeSystem::FakeFile file;
    // A new file starts open to its owner alone, whatever the directory's mode; the inherited list
    // is stored without changing that.
    file.mode = 0600;
    file.owner = system_.current_user;
    file.access_list = system_.inherited_access_list;
    // The order matters: IdOf finds the file by its stored name, and NamesChanged tells the disk
    // what the name holds, so the file has to be stored and have its identity by then.
    system_.files[full] = file;
    const uint64_t id = system_.IdOf(full);
    system_.NamesChanged({full});
    return std::make_unique<FakeHandle>(system_, full, id,
                                        OpenMode::kReadWrite);
  }

  Status Rename(std::string_view from, std::string_view to) override {
    const std::string source = Named(from);
    const std::string target = Named(to);
    if (const Answer answer = system_.Step(
            {.kind = OpKind::kRename, .name = source, .to = target});
        answer != Answer::kMade) {
      return system_.Failure(IoOp::kRename, answer, from);
    }
    // The source must have an entry of its own: a directory known only through the paths below it
    // cannot be renamed.
    if (system_.files.count(source) == 0) {
      return Error(IoOp::kRename, ENOENT, from);
    }
    const FakeSystem::FakeFile* there = system_.Entry(target);
    // A directory is never replaced, whatever the source is.
    if (there != nullptr && there->directory) {
      return Error(IoOp::kRename, EISDIR, from);
    }
    // Windows replaces no file that is open (fake_windows.cc).
    if (system_.windows && there != nullptr &&
        KindOf(*there) == EntryKind::kRegular &&
        system_.open_files.count(system_.IdOf(target)) != 0) {
      // This is for a regular file that some handle, or the test's own count, holds open. A link
      // or a special entry at the target is replaced by the ordinary move below.
      return RenameOverOpenFile(system_, Path(), from, to);
    }
    // Both the name found and the name as typed are passed on, because on a Windows fake they may
    // differ in spelling.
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
    if (system_.files[full].directory) {
      return Error(IoOp::kRemove, EISDIR, name);
    }
    // Orphan comes while the entry is still stored, since it is given only the name; a handle open
    // on the file goes on with the old content.
    system_.Orphan(full);
    system_.files.erase(full);
    // The disk is told after the erase, because a name still stored would be recorded as present
    // rather than removed.
    system_.NamesChanged({full});
    return {};
  }

  Status Sync() override {
    if (const Answer answer =
            system_.Step({.kind = OpKind::kDirSync, .name = Path()});
        answer != Answer::kMade) {
      return system_.Failure(IoOp::kSync, answer);
    }
    // This settles names only: a file made here whose own content was never synced is empty after
    // a power cut.
    system_.DirectorySynced(Path());
    return {};
  }

  Result<std::unique_ptr<Entry>> OpenEntry(std::string_view name) override {
    if (const Answer answer =
            system_.Step({.kind = OpKind::kEntry, .name = Named(name)});
        answer != Answer::kMade) {
      return system_.Failure(IoOp::kOpen, answer, name);
    }
    // The name is not resolved, so a link is opened as the link itself, and the entry's facts are
    // copied as they are now.
    std::unique_ptr<Entry> entry = MakeFakeEntry(system_, Named(name));
    if (!entry) return Error(IoOp::kOpen, ENOENT, name);
    return entry;
  }

  Result<std::unique_ptr<File>> OpenFileByName(std::string_view name,
                                               OpenMode mode) override {
    if (const Answer answer =
            system_.Step({.kind = OpKind::kOpenByName,
                          .name = Named(name),
                          .for_writing = mode != OpenMode::kReadOnly});
        answer != Answer::kMade) {
      return system_.Failure(IoOp::kOpen, answer, name);
    }
    // Unlike OpenFile, this does not resolve the name, so a link in the last place is refused
    // rather than followed.
    const std::string full = Named(name);
    const FakeSystem::FakeFile* entry = system_.Entry(full);
    if (entry != nullptr && entry->special) ++system_.special_opens;
    if (entry == nullptr) return Error(IoOp::kOpen, ENOENT, name);
    // O_NOFOLLOW on a link.
    if (KindOf(*entry) == EntryKind::kSymlink) {
      return Error(IoOp::kOpen, ELOOP, name);
    }
    // Links have been answered above with their own error, so this turns away directories and
    // special entries.
    if (KindOf(*entry) != EntryKind::kRegular) return WrongKind(name);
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
    // An identity of 0 means the handle goes by its name alone.
    if (id_ == 0) return path_;
    const std::string now = system_.DirectoryNamed(id_);
    // A directory that no longer has a name falls back to the one it was opened by, so later calls
    // look there.
    return now.empty() ? path_ : now;
  }

  // What is stored at `full`, looked at by the call `op` on `name`.
  EntryInfo InfoAt(const std::string& full, IoOp op, std::string_view name) {
    const FakeSystem::FakeFile* entry = system_.Entry(full);
    if (entry == nullptr) return MissingEntry(Error(op, ENOENT, name));
    EntryInfo info;
    info.kind = KindOf(*entry);
    info.id = {entry->volume, system_.IdOf(full)};
    // The link count is the number of stored names with this identity, so a file stored under two
    // names reports 2. A directory reports 1.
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

void MoveStoredName(FakeSystem& system, const std::string& dir,
                    const std::string& source, const std::string& target,
                    std::string_view to) {
  // The replaced file is orphaned before its entry goes, so that handles open on it keep the old
  // content. This also holds when `target` was found under another spelling.
  if (system.files.count(target) != 0) system.Orphan(target);
  // The entry is copied before the erase and keeps its identity, so open handles and unsynced
  // writes stay with the moved file.
  FakeSystem::FakeFile moved = system.files[source];
  system.files.erase(source);
  // What `to` found (by its short name, say) goes; the file moved takes
  // `to` as spelled.
  system.files.erase(target);
  // If `to` is "Notes.txt" and a Windows fake found "notes.txt" for it, the old entry is erased
  // above and the moved file is stored as "Notes.txt".
  const std::string spelled = JoinStoredName(dir, to);
  system.files[spelled] = moved;
  // The names go to the disk as one change, so a crash never leaves the file under both names or
  // neither. They must share a directory, as the change is filed under the first one's. Where
  // `target` and `spelled` are equal the name is simply recorded twice.
  system.NamesChanged({source, target, spelled});
  // Windows writes every move through to the disk (MOVEFILE_WRITE_THROUGH).
  if (system.windows) system.DirectorySynced(dir);
}

std::unique_ptr<Directory> MakeFakeDirectoryHandle(FakeSystem& system,
                                                   std::string path,
                                                   uint64_t id) {
  // With an identity other than 0 the handle follows the directory through later renames. No
  // operation is logged here; that is the caller's part.
  return std::make_unique<FakeDirectoryImpl>(system, std::move(path), id);
}

std::unique_ptr<File> MakeFakeFileHandle(FakeSystem& system, std::string name,
                                         uint64_t id, OpenMode mode,
                                         bool records) {
  // Nothing is checked or logged here: the caller has already asked the operation and made sure of
  // the kind and the permissions. The handle counts as open from this point.
  return std::make_unique<FakeHandle>(system, std::move(name), id, mode,
                                      records);
}

std::unique_ptr<Directory> MakeFakeDirectory(FakeSystem& system,
                                             std::string path) {
  // The path is taken as given, with no check that such a directory is stored, and the handle
  // keeps to that name.
  return std::make_unique<FakeDirectoryImpl>(system, std::move(path));
}

}  // namespace nicktool
