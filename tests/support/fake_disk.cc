// SPDX-License-Identifier: MIT
// What the fake system's disk holds: each directory's entries and each
// file's content as of their last sync, the writes made since, and what a
// crash leaves of them.
#include <algorithm>

#include "support/fake_system.h"

namespace nicktool {

namespace {

// The stored name of the directory that holds the stored name `name` (""
// for the current directory, "/" for the root).
std::string ParentOf(const std::string& name) {
  const size_t cut = name.rfind('/');
  if (cut == std::string::npos) return "";
  return cut == 0 ? "/" : name.substr(0, cut);
}

bool IsRegular(const FakeSystem::FakeFile& file) {
  return file.link.empty() && !file.directory && !file.special;
}

void Apply(std::string& data, const std::string& bytes, int64_t offset) {
  const auto at = static_cast<size_t>(offset);
  if (data.size() < at + bytes.size()) data.resize(at + bytes.size(), '\0');
  data.replace(at, bytes.size(), bytes);
}

}  // namespace

void FakeSystem::StartDisk() {
  disk_.emplace();
  uint64_t highest = 0;
  for (auto& [name, file] : files) {
    if (IsRegular(file)) IdOf(name);
    highest = std::max(highest, file.id);
  }
  // Identities given from here on are new ones, whatever the stage gave.
  next_id_ = std::max(next_id_, highest + 1);
  disk_->entries = files;
  for (const auto& [name, file] : files) {
    if (IsRegular(file)) disk_->contents[file.id] = file.data;
  }
}

void FakeSystem::Wrote(uint64_t id, int64_t offset, std::string bytes) {
  if (!disk_ || bytes.empty()) return;
  disk_->unsynced[id].push_back({offset, std::move(bytes), -1});
}

void FakeSystem::Truncated(uint64_t id, int64_t length) {
  if (!disk_) return;
  disk_->unsynced[id].push_back({0, "", length});
}

void FakeSystem::FileSynced(uint64_t id) {
  if (!disk_) return;
  if (const std::string* data = DataOf(id)) disk_->contents[id] = *data;
  disk_->unsynced.erase(id);
}

void FakeSystem::DirectorySynced(const std::string& path) {
  if (!disk_) return;
  std::erase_if(disk_->entries, [&](const auto& entry) {
    return ParentOf(entry.first) == path;
  });
  for (const auto& [name, file] : files) {
    if (ParentOf(name) != path) continue;
    if (IsRegular(file)) IdOf(name);
    disk_->entries[name] = files[name];
  }
}

void FakeSystem::FileSystemSynced(uint64_t volume) {
  if (!disk_) return;
  std::erase_if(disk_->entries, [&](const auto& entry) {
    return entry.second.volume == volume;
  });
  for (const auto& [name, file] : files) {
    if (file.volume != volume) continue;
    if (IsRegular(file)) {
      const uint64_t id = IdOf(name);
      disk_->contents[id] = file.data;
      disk_->unsynced.erase(id);
    }
    disk_->entries[name] = files[name];
  }
}

std::map<std::string, FakeSystem::FakeFile> FakeSystem::CrashedFiles(
    Kept kept) const {
  const Disk* disk = crashed_ ? &*crashed_ : (disk_ ? &*disk_ : nullptr);
  if (disk == nullptr) return files;
  if (kept == Kept::kEverything) return crashed_ ? disk->live : files;
  std::map<std::string, FakeFile> left = disk->entries;
  for (auto& [name, file] : left) {
    if (!IsRegular(file)) continue;
    const auto content = disk->contents.find(file.id);
    // A file never synced has nothing on the disk.
    file.data = content == disk->contents.end() ? "" : content->second;
    const auto writes = disk->unsynced.find(file.id);
    if (writes == disk->unsynced.end()) continue;
    const size_t count = writes->second.size();
    const size_t keep = kept == Kept::kAllUnsynced    ? count
                        : kept == Kept::kHalfUnsynced ? (count + 1) / 2
                                                      : 0;
    for (size_t i = 0; i < keep; ++i) {
      const UnsyncedWrite& w = writes->second[i];
      if (w.length >= 0) {
        file.data.resize(static_cast<size_t>(w.length), '\0');
      } else {
        Apply(file.data, w.bytes, w.offset);
      }
    }
  }
  return left;
}

}  // namespace nicktool
