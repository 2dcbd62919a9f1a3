// SPDX-License-Identifier: MIT
// The in-memory System used by the tests: its directories, files and the
// handles the program works through.
#include "support/fake_system.h"

#include <algorithm>
#include <set>

namespace nicktool {

namespace {

// The stored name of `name` in the directory stored as `dir` ("" for the
// current directory, "/" for the root).
std::string Join(const std::string& dir, std::string_view name) {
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

EntryKind KindOf(const FakeSystem::FakeFile& file) {
  if (!file.link.empty()) return EntryKind::kSymlink;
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
  }

  int64_t ReadAt(int64_t offset, char* buf, int64_t n) override {
    if (Fails("read " + name_ + " " + std::to_string(offset) + " " +
              std::to_string(n))) {
      return -1;
    }
    const std::string* data = system_.DataOf(id_);
    if (data == nullptr) return -1;
    const auto size = static_cast<int64_t>(data->size());
    const int64_t got = std::clamp<int64_t>(size - offset, 0, n);
    std::copy_n(data->data() + std::min(offset, size), got, buf);
    return got;
  }

  int64_t WriteAt(int64_t offset, const char* bytes, int64_t n) override {
    const bool failed = Fails("write " + name_ + " " + std::to_string(offset) +
                              " " + std::to_string(n));
    const bool cut = system_.short_write_at ==
                     static_cast<int64_t>(system_.operations.size());
    if ((failed && !cut) || mode_ == OpenMode::kReadOnly) return 0;
    const int64_t put = cut ? n / 2 : n;
    std::string data = *system_.DataOf(id_);
    if (static_cast<int64_t>(data.size()) < offset + put) {
      data.resize(static_cast<size_t>(offset + put), '\0');
    }
    std::copy_n(bytes, put, data.begin() + offset);
    system_.SetData(id_, data);
    if (records_) {
      system_.writes.push_back(
          {name_, offset, std::string(bytes, put),
           static_cast<int64_t>(system_.operations.size())});
    }
    return put;
  }

  int64_t Size() override {
    if (Fails("size " + name_)) return -1;
    return static_cast<int64_t>(system_.DataOf(id_)->size());
  }

  bool Truncate(int64_t length) override {
    if (Fails("truncate " + name_) || mode_ == OpenMode::kReadOnly) {
      return false;
    }
    std::string data = *system_.DataOf(id_);
    data.resize(static_cast<size_t>(length), '\0');
    system_.SetData(id_, data);
    return true;
  }

  bool Sync() override { return !Fails("sync " + name_); }

  EntryInfo Info() override {
    if (Fails("info " + name_)) return {};
    return InfoOf();
  }

  LockResult LockForEditing() override {
    if (Fails("lock " + name_)) return LockResult::kNotLocked;
    return system_.locked_by_another ? LockResult::kHeldByAnother
                                     : LockResult::kLocked;
  }

  bool SetOwner(int64_t owner) override {
    if (Fails("owner " + name_)) return false;
    // Only the superuser may give a file away.
    if (system_.current_user != 0 && owner != system_.current_user) {
      return false;
    }
    for (FakeSystem::FakeFile* f : system_.EntriesOf(id_)) f->owner = owner;
    return true;
  }

  bool SetGroup(int64_t group) override {
    if (Fails("group " + name_)) return false;
    for (FakeSystem::FakeFile* f : system_.EntriesOf(id_)) f->group = group;
    return true;
  }

  bool SetMode(uint32_t mode) override {
    if (Fails("mode " + name_)) return false;
    for (FakeSystem::FakeFile* f : system_.EntriesOf(id_)) {
      if (f->owner != system_.current_user && system_.current_user != 0) {
        return false;
      }
      f->mode = mode;
    }
    return true;
  }

  AccessListCopy CopyAccessListFrom(File& source) override {
    if (Fails("acl " + name_)) return AccessListCopy::kFailed;
    const auto& from = static_cast<FakeHandle&>(source);
    std::string list;
    for (FakeSystem::FakeFile* f : system_.EntriesOf(from.id_)) {
      list = f->access_list;
    }
    if (!list.empty() && system_.access_lists_refused) {
      return AccessListCopy::kFailed;
    }
    for (FakeSystem::FakeFile* f : system_.EntriesOf(id_)) {
      f->access_list = list;
    }
    return list.empty() ? AccessListCopy::kNone : AccessListCopy::kCopied;
  }

  int64_t CopyRangeFrom(File& source, int64_t offset, int64_t n) override {
    if (!system_.copy_offered) return kCopyNotOffered;
    if (Fails("copyrange " + name_ + " " + std::to_string(offset))) return -1;
    const auto& from = static_cast<FakeHandle&>(source);
    const std::string& in = *system_.DataOf(from.id_);
    if (offset >= static_cast<int64_t>(in.size())) return 0;
    const std::string piece = in.substr(static_cast<size_t>(offset),
                                        static_cast<size_t>(n));
    std::string data = *system_.DataOf(id_);
    data.resize(std::max(data.size(), static_cast<size_t>(offset) +
                                          piece.size()),
                '\0');
    data.replace(static_cast<size_t>(offset), piece.size(), piece);
    system_.SetData(id_, data);
    return static_cast<int64_t>(piece.size());
  }

  bool Close() override {
    const bool failed = system_.Step("close " + name_);
    if (open_) --system_.open_handles;
    open_ = false;
    return !failed;
  }

 private:
  // Counts the operation; true when it fails (chosen to, or the handle is
  // closed).
  bool Fails(std::string description) {
    return system_.Step(std::move(description)) || !open_;
  }

  EntryInfo InfoOf() {
    std::vector<FakeSystem::FakeFile*> names = system_.EntriesOf(id_);
    EntryInfo info;
    info.kind = EntryKind::kRegular;
    info.id = {1, id_};
    info.links = names.size();
    if (!names.empty()) {
      info.owner = names.front()->owner;
      info.group = names.front()->group;
      info.mode = names.front()->mode;
    }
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

class FakeDirectory final : public Directory {
 public:
  FakeDirectory(FakeSystem& system, std::string path)
      : system_(system), path_(std::move(path)) {}

  bool ReadNames(std::vector<std::string>* names) override {
    if (system_.Step("names " + path_)) return false;
    std::set<std::string> found;
    const std::string prefix =
        path_.empty() ? "" : (path_ == "/" ? "/" : path_ + "/");
    for (const auto& [stored, file] : system_.files) {
      if (stored.compare(0, prefix.size(), prefix) != 0) continue;
      std::string rest = stored.substr(prefix.size());
      if (rest.empty() || (prefix.empty() && rest.front() == '/')) continue;
      found.insert(rest.substr(0, rest.find('/')));
    }
    names->assign(found.begin(), found.end());
    return true;
  }

  EntryInfo Lookup(std::string_view name, Follow follow) override {
    std::string full = Join(path_, name);
    if (system_.Step("lookup " + full)) return {};
    if (follow == Follow::kFollow) full = system_.Resolve(full);
    return InfoAt(full);
  }

  EntryInfo Info() override {
    if (system_.Step("dirinfo " + path_)) return {};
    return InfoAt(path_);
  }

  std::unique_ptr<Directory> OpenDirectory(std::string_view name) override {
    const std::string full = system_.Resolve(Join(path_, name));
    if (system_.Step("opendir " + Join(path_, name))) return nullptr;
    const FakeSystem::FakeFile* entry = system_.Entry(full);
    if (entry == nullptr || !entry->directory) return nullptr;
    return std::make_unique<FakeDirectory>(system_, full);
  }

  std::unique_ptr<File> OpenFile(std::string_view name,
                                 OpenMode mode) override {
    const std::string typed = Join(path_, name);
    const std::string full = system_.Resolve(typed);
    if (system_.Step("open " + typed +
                     (mode == OpenMode::kReadOnly ? " ro" : " rw"))) {
      return nullptr;
    }
    const FakeSystem::FakeFile* entry = system_.Entry(full);
    if (entry == nullptr || entry->directory) return nullptr;
    if (entry->read_only && mode != OpenMode::kReadOnly) return nullptr;
    return std::make_unique<FakeHandle>(system_, full, system_.IdOf(full),
                                        mode, /*records=*/true);
  }

  std::unique_ptr<File> OpenForOverwrite(std::string_view name) override {
    const std::string full = Join(path_, name);
    if (system_.Step("overwrite " + full)) return nullptr;
    const FakeSystem::FakeFile* entry = system_.Entry(full);
    if (entry == nullptr || KindOf(*entry) != EntryKind::kRegular ||
        entry->read_only) {
      return nullptr;
    }
    return std::make_unique<FakeHandle>(system_, full, system_.IdOf(full),
                                        OpenMode::kReadWrite);
  }

  NewFile CreateTemporary() override {
    system_.key_mode_at_copy = system_.key_mode;
    NewFile made;
    const std::string name =
        ".nicktool-backup-" + std::to_string(++system_.temporaries_);
    const std::string full = Join(path_, name);
    if (system_.Step("create " + full)) return made;
    if (system_.create_refused) {
      made.result = Creation::kRefused;
      return made;
    }
    FakeSystem::FakeFile file;
    file.mode = 0600;
    file.owner = system_.current_user;
    file.access_list = system_.inherited_access_list;
    system_.files[full] = file;
    made.result = Creation::kCreated;
    made.name = name;
    made.file = std::make_unique<FakeHandle>(system_, full, system_.IdOf(full),
                                             OpenMode::kReadWrite);
    return made;
  }

  bool Rename(std::string_view from, std::string_view to) override {
    const std::string source = Join(path_, from);
    const std::string target = Join(path_, to);
    if (system_.Step("rename " + source + " " + target) ||
        system_.rename_refused || system_.files.count(source) == 0) {
      return false;
    }
    const FakeSystem::FakeFile* there = system_.Entry(target);
    if (there != nullptr && there->directory) return false;
    if (there != nullptr) system_.Orphan(target);
    FakeSystem::FakeFile moved = system_.files[source];
    system_.files.erase(source);
    system_.files[target] = moved;
    return true;
  }

  bool Remove(std::string_view name) override {
    const std::string full = Join(path_, name);
    if (system_.Step("remove " + full) || system_.remove_refused ||
        system_.files.count(full) == 0) {
      return false;
    }
    system_.Orphan(full);
    system_.files.erase(full);
    return true;
  }

  bool Sync() override { return !system_.Step("dirsync " + path_); }

 private:
  EntryInfo InfoAt(const std::string& full) {
    const FakeSystem::FakeFile* entry = system_.Entry(full);
    if (entry == nullptr) return {};
    EntryInfo info;
    info.kind = KindOf(*entry);
    info.id = {1, system_.IdOf(full)};
    info.links = entry->directory ? 1 : system_.EntriesOf(info.id.index).size();
    info.owner = entry->owner;
    info.group = entry->group;
    info.mode = entry->mode;
    info.others_may_write = entry->others_may_write;
    return info;
  }

  FakeSystem& system_;
  std::string path_;
};

FakeSystem::FakeFile FakeSystem::DirectoryOf(int64_t owner,
                                             bool others_may_write) {
  FakeFile directory;
  directory.directory = true;
  directory.mode = others_may_write ? 01777 : 0755;
  directory.owner = owner;
  directory.others_may_write = others_may_write;
  return directory;
}

FakeSystem::FakeFile FakeSystem::LinkTo(std::string target, int64_t owner) {
  FakeFile link;
  link.link = std::move(target);
  link.owner = owner;
  link.mode = 0777;
  return link;
}

void FakeSystem::AddFile(const std::string& name, std::string data) {
  FakeFile file;
  file.data = std::move(data);
  files[name] = file;
}

void FakeSystem::ReplaceFile(const std::string& name, std::string data) {
  Orphan(name);
  FakeFile file = files.count(name) != 0 ? files[name] : FakeFile{};
  file.data = std::move(data);
  file.id = next_id_++;
  files[name] = file;
}

std::unique_ptr<File> FakeSystem::Open(const std::string& name,
                                       OpenMode mode) {
  return FakeDirectory(*this, "").OpenFile(name, mode);
}

std::vector<std::string> FakeSystem::OtherFiles(
    const std::vector<std::string>& keep) const {
  std::vector<std::string> left;
  for (const auto& [name, file] : files) {
    if (file.directory ||
        std::find(keep.begin(), keep.end(), name) != keep.end()) {
      continue;
    }
    left.push_back(name);
  }
  return left;
}

bool FakeSystem::Step(std::string description) {
  operations.push_back(std::move(description));
  const auto number = static_cast<int64_t>(operations.size());
  if (auto hook = at_step.find(number); hook != at_step.end()) {
    hook->second(*this);
  }
  if (signal_at == number) signal_came = true;
  return fail_at == number || short_write_at == number;
}

const FakeSystem::FakeFile* FakeSystem::Entry(const std::string& name) {
  if (auto it = files.find(name); it != files.end()) return &it->second;
  static const FakeFile kDirectory = [] {
    FakeFile d;
    d.directory = true;
    d.mode = 0755;
    return d;
  }();
  if (name.empty() || name == "/") return &kDirectory;
  const std::string prefix = name + "/";
  auto it = files.lower_bound(prefix);
  if (it != files.end() && it->first.compare(0, prefix.size(), prefix) == 0) {
    return &kDirectory;
  }
  return nullptr;
}

std::string FakeSystem::Resolve(const std::string& name) {
  std::string at = name;
  for (int hops = 0; hops < 8; ++hops) {
    auto it = files.find(at);
    if (it == files.end() || it->second.link.empty()) return at;
    at = it->second.link;
  }
  return "";
}

uint64_t FakeSystem::IdOf(const std::string& name) {
  auto it = files.find(name);
  if (it == files.end()) return 0;  // an implied directory
  if (it->second.id == 0) it->second.id = next_id_++;
  return it->second.id;
}

std::vector<FakeSystem::FakeFile*> FakeSystem::EntriesOf(uint64_t id) {
  std::vector<FakeFile*> found;
  for (auto& [name, file] : files) {
    if (file.id == 0 && file.link.empty() && !file.directory) IdOf(name);
    if (file.id == id && file.link.empty()) found.push_back(&file);
  }
  if (found.empty()) {
    if (auto it = orphans_.find(id); it != orphans_.end()) {
      found.push_back(&it->second);
    }
  }
  return found;
}

std::string* FakeSystem::DataOf(uint64_t id) {
  std::vector<FakeFile*> names = EntriesOf(id);
  return names.empty() ? nullptr : &names.front()->data;
}

void FakeSystem::SetData(uint64_t id, const std::string& data) {
  for (FakeFile* file : EntriesOf(id)) file->data = data;
}

void FakeSystem::Orphan(const std::string& name) {
  auto it = files.find(name);
  if (it == files.end() || !it->second.link.empty() || it->second.directory) {
    return;
  }
  const uint64_t id = IdOf(name);
  int names = 0;
  for (const auto& [other, file] : files) names += file.id == id;
  if (names == 1) orphans_[id] = it->second;
}

void FakeSystem::BeginKeyPoll() {
  if (stdin_redirected) return;
  key_mode = true;
  ++key_mode_entries;
}

KeyPoll FakeSystem::PollKey(int64_t wait_ns) {
  if (!output_at_first_poll) output_at_first_poll = output;
  if (!keys.empty() && keys.front().at_ns <= now_ns + wait_ns) {
    now_ns = std::max(now_ns, keys.front().at_ns);
    const KeyPoll kind = keys.front().kind;
    keys.pop_front();
    return kind;
  }
  now_ns += wait_ns;
  return KeyPoll::kNone;
}

void FakeSystem::WaitForAnyKey() {
  ++any_key_waits;
  output_at_any_key_wait = output;
  if (!keys.empty()) keys.pop_front();
}

std::unique_ptr<Directory> FakeSystem::OpenStart(std::string_view path,
                                                 std::string_view* rest) {
  const bool absolute = !path.empty() && path.front() == '/';
  *rest = absolute ? path.substr(1) : path;
  if (Step(absolute ? "start /" : "start .")) return nullptr;
  return std::make_unique<FakeDirectory>(*this, absolute ? "/" : "");
}

bool FakeSystem::ResumedSinceLastAsked() {
  if (stops.empty() || now_ns < stops.front().first) return false;
  now_ns += stops.front().second;
  stops.pop_front();
  return true;
}

bool FakeSystem::TerminationPending() {
  if (signal_at_ns >= 0 && now_ns >= signal_at_ns) signal_came = true;
  return signal_came;
}

void FakeSystem::EndByTermination() {
  if (TerminationPending()) ended_by_termination = true;
}

void FakeSystem::Finish() {
  ++finish_calls;
  key_mode_at_finish = key_mode;
}

}  // namespace nicktool
