// SPDX-License-Identifier: MIT
// What the fake system's handles share: who may open a stored file, stored
// names joined, and a name moved within a directory. The handles themselves
// are in fake_handle.h and .cc (files) and fake_directory.cc.
#include "support/fake_files.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <utility>
#include <vector>

#include "support/fake_access_list.h"
#include "support/fake_handle.h"

namespace nicktool {

bool FakeOpenRefused(const FakeFileSystem& system,
                     const FakeFileSystem::FakeFile& file, OpenMode mode) {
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

void MoveStoredName(FakeFileSystem& system, const std::string& dir,
                    const std::string& source, const std::string& target,
                    std::string_view to) {
  if (system.files.count(target) != 0) system.Orphan(target);
  FakeFileSystem::FakeFile moved = system.files[source];
  system.files.erase(source);
  // What `to` found (by its short name, say) goes; the file moved takes
  // `to` as spelled.
  system.files.erase(target);
  const std::string spelled = JoinStoredName(dir, to);
  system.files[spelled] = moved;
  system.NamesChanged({source, target, spelled});
  // Windows writes every move through to the disk (MOVEFILE_WRITE_THROUGH).
  if (system.windows) system.DirectorySynced(dir);
}

void StoredModeFacts(unsigned mode, EntryInfo* info) {
  info->mode = mode & 0777;
  info->sticky = (mode & 01000) != 0;
  info->set_group_id = (mode & 02000) != 0;
}

void StoredFileFacts(FakeStore& store, uint64_t id, EntryInfo* info) {
  const std::vector<FakeStore::FakeFile*> names = store.EntriesOf(id);
  info->links = names.size();
  if (names.empty()) return;
  info->owner = names.front()->owner;
  info->group = names.front()->group;
  StoredModeFacts(names.front()->mode, info);
}

EntryKind StoredKind(const FakeFileSystem::FakeFile& file) {
  if (!file.link.empty()) return EntryKind::kSymlink;
  if (file.special) return EntryKind::kOther;
  return file.directory ? EntryKind::kDirectory : EntryKind::kRegular;
}

EntryInfo StoredEntryInfo(FakeFileSystem& system, const std::string& full,
                          IoError missing) {
  const FakeFileSystem::FakeFile* entry = system.Entry(full);
  if (entry == nullptr) return MissingEntry(std::move(missing));
  EntryInfo info;
  info.kind = StoredKind(*entry);
  info.id = {entry->volume, system.IdOf(full)};
  info.links = entry->directory ? 1 : system.EntriesOf(info.id.index).size();
  info.owner = entry->owner;
  info.group = entry->group;
  StoredModeFacts(entry->mode, &info);
  info.others_may_write = entry->others_may_write;
  return info;
}

std::vector<ListedName> ListStoredNames(const FakeFileSystem& system,
                                        const std::string& path) {
  // Each name directly below `path`, with its short name where a Windows
  // fake finds one.
  std::map<std::string, std::string> found;
  const std::string prefix =
      path.empty() ? "" : (path == "/" ? "/" : path + "/");
  for (const auto& [stored, file] : system.files) {
    if (stored.compare(0, prefix.size(), prefix) != 0) continue;
    std::string rest = stored.substr(prefix.size());
    if (rest.empty() || (prefix.empty() && rest.front() == '/')) continue;
    const size_t cut = rest.find('/');
    std::string& short_name = found[rest.substr(0, cut)];
    if (cut == std::string::npos && system.windows) {
      short_name = file.short_name;
    }
  }
  std::vector<ListedName> names;
  for (auto& [name, short_name] : found) {
    names.push_back({name, std::move(short_name)});
  }
  return names;
}

std::unique_ptr<File> MakeFakeFileHandle(FakeFileSystem& system,
                                         std::string name, uint64_t id,
                                         OpenMode mode, bool records) {
  return std::make_unique<FakeHandle>(system, std::move(name), id, mode,
                                      records);
}

}  // namespace nicktool
