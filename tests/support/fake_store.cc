// SPDX-License-Identifier: MIT
// The fake file system's stored entries: the stage's makers, and the
// entries by name and by identity.
#include "support/fake_store.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nicktool {

FakeStore::FakeFile FakeStore::DirectoryOf(int64_t owner,
                                           bool others_may_write) {
  FakeFile directory;
  directory.directory = true;
  // With others writing, the mode is that of a shared temporary directory: full permissions for
  // everyone plus the sticky bit. The flag is stored beside the mode, so a test that changes one
  // later must change the other itself.
  directory.mode = others_may_write ? 01777 : 0755;
  directory.owner = owner;
  directory.others_may_write = others_may_write;
  return directory;
}

FakeStore::FakeFile FakeStore::OwnedDirectory(int64_t owner, int64_t group,
                                              unsigned mode) {
  // Takes DirectoryOf's default for `others_may_write`, which stays false whatever `mode` grants.
  FakeFile directory = DirectoryOf(owner);
  directory.group = group;
  directory.mode = mode;
  return directory;
}

FakeStore::FakeFile FakeStore::OwnedFile(int64_t owner, int64_t group,
                                         unsigned mode, std::string data) {
  FakeFile file;
  file.data = std::move(data);
  file.owner = owner;
  file.group = group;
  file.mode = mode;
  return file;
}

FakeStore::FakeFile FakeStore::LinkTo(std::string target, int64_t owner) {
  FakeFile link;
  // A link that is not empty is what makes an entry a symbolic link; with an empty `target` this
  // would be a regular file.
  link.link = std::move(target);
  link.owner = owner;
  link.mode = 0777;
  return link;
}

FakeStore::FakeFile FakeStore::SpecialOf(int64_t owner) {
  FakeFile special;
  special.special = true;
  special.owner = owner;
  special.mode = 0666;
  return special;
}

void FakeStore::Exchange(const std::string& a, const std::string& b) {
  // The new name of `name` when `from` becomes `to`, or nothing when it is not affected. The slash
  // keeps siblings apart: from "a" to "b", "a/x" becomes "b/x" while "ab" stays.
  const auto moved = [](const std::string& name, const std::string& from,
                        const std::string& to) -> std::optional<std::string> {
    if (name == from) return to;
    if (name.starts_with(from + "/")) return to + name.substr(from.size());
    return std::nullopt;
  };
  // Built as a second map because keys cannot be changed in place, and because renaming one side
  // first would overwrite the other.
  std::map<std::string, FakeFile> exchanged;
  for (auto& [name, file] : files) {
    std::optional<std::string> to = moved(name, a, b);
    if (!to) to = moved(name, b, a);
    exchanged[to.value_or(name)] = std::move(file);
  }
  files = std::move(exchanged);
}

std::string FakeStore::DirectoryNamed(uint64_t id) const {
  for (const auto& [name, file] : files) {
    if (file.directory && file.id == id) return name;
  }
  return "";
}

void FakeStore::AddFile(const std::string& name, std::string data) {
  FakeFile file;
  file.data = std::move(data);
  // Overwrites what was stored at `name` without keeping it for open handles, unlike ReplaceFile.
  // The identity is left 0 until IdOf gives one.
  files[name] = file;
}

void FakeStore::ReplaceFile(const std::string& name, std::string data) {
  // Must come before the entry is overwritten, since the old data is copied from it. The new file
  // then takes over the old one's owner, mode and other facts, but gets a new identity, so handles
  // on the old identity do not see the new data.
  Orphan(name);
  FakeFile file = files.count(name) != 0 ? files[name] : FakeFile{};
  file.data = std::move(data);
  file.id = next_id_++;
  files[name] = file;
}

std::vector<std::string> FakeStore::OtherFiles(
    const std::vector<std::string>& keep) const {
  std::vector<std::string> left;
  for (const auto& [name, file] : files) {
    // Links and special entries count as files here.
    if (file.directory ||
        std::find(keep.begin(), keep.end(), name) != keep.end()) {
      continue;
    }
    left.push_back(name);
  }
  return left;
}

const FakeStore::FakeFile* FakeStore::Entry(const std::string& name) {
  if (auto it = files.find(name); it != files.end()) return &it->second;
  static const FakeFile kDirectory = [] {
    FakeFile d;
    d.directory = true;
    d.mode = 0755;
    d.owner = 0;  // the system's own directories
    d.group = 0;
    return d;
  }();
  if (name.empty() || name == "/") return &kDirectory;
  const std::string prefix = name + "/";
  // The first name not below "dir/" is the one to test: if anything is stored under the directory,
  // it sorts there. A sibling such as "dir-old" sorts before it and is not mistaken for an entry.
  auto it = files.lower_bound(prefix);
  if (it != files.end() && it->first.compare(0, prefix.size(), prefix) == 0) {
    return &kDirectory;
  }
  return nullptr;
}

std::string FakeStore::Resolve(const std::string& name) {
  std::string at = name;
  // Up to seven links are followed to an end; a longer chain, or a circle, gives the empty name.
  // The name at the end is returned whether or not anything is stored there.
  for (int hops = 0; hops < 8; ++hops) {
    auto it = files.find(at);
    if (it == files.end() || it->second.link.empty()) return at;
    at = it->second.link;
  }
  return "";
}

uint64_t FakeStore::IdOf(const std::string& name) {
  auto it = files.find(name);
  if (it == files.end()) return 0;  // an implied directory
  if (it->second.id == 0) it->second.id = next_id_++;
  return it->second.id;
}

std::vector<FakeStore::FakeFile*> FakeStore::EntriesOf(uint64_t id) {
  std::vector<FakeFile*> found;
  for (auto& [name, file] : files) {
    // Regular files get their identity before the comparison, so one still at 0 is not taken for a
    // match. IdOf changes just the value, which leaves the loop's iterator valid.
    if (file.id == 0 && file.link.empty() && !file.directory) IdOf(name);
    if (file.id == id && file.link.empty()) found.push_back(&file);
  }
  // Orphans are consulted when no stored name has the identity, so a file with a remaining hard
  // link is found by that name.
  if (found.empty()) {
    if (auto it = orphans_.find(id); it != orphans_.end()) {
      found.push_back(&it->second);
    }
  }
  return found;
}

std::string* FakeStore::DataOf(uint64_t id) {
  std::vector<FakeFile*> names = EntriesOf(id);
  return names.empty() ? nullptr : &names.front()->data;
}

void FakeStore::SetData(uint64_t id, const std::string& data) {
  for (FakeFile* file : EntriesOf(id)) file->data = data;
}

void FakeStore::PutData(uint64_t id, int64_t offset, std::string_view bytes) {
  const std::vector<FakeFile*> names = EntriesOf(id);
  if (names.empty()) return;
  std::string& data = names.front()->data;
  const auto at = static_cast<size_t>(offset);
  // A write past the end fills the gap with zero bytes: "xy" at offset 5 of a 3-byte file leaves 7
  // bytes, two of them zeros.
  if (data.size() < at + bytes.size()) data.resize(at + bytes.size(), '\0');
  data.replace(at, bytes.size(), bytes);
  for (FakeFile* other : names) {
    if (other != names.front()) other->data = data;
  }
}

void FakeStore::Orphan(const std::string& name) {
  auto it = files.find(name);
  if (it == files.end() || !it->second.link.empty() || it->second.directory) {
    return;
  }
  const uint64_t id = IdOf(name);
  int names = 0;
  // With another hard link left, that entry still holds the data and no copy is needed.
  for (const auto& [other, file] : files) names += file.id == id;
  if (names == 1) orphans_[id] = it->second;
}

void FakeStore::IdentifyFiles() {
  uint64_t highest = 0;
  for (auto& [name, file] : files) {
    if (file.link.empty() && !file.directory && !file.special) IdOf(name);
    highest = std::max(highest, file.id);
  }
  // Moves the counter past identities the test chose: with a highest of 7 and the counter at 3,
  // the next one given is 8.
  next_id_ = std::max(next_id_, highest + 1);
}
}  // namespace nicktool
