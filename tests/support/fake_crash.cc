// SPDX-License-Identifier: MIT
// The fake system's side of its disk (fake_disk.h): the stage put on it at
// the first operation, what the handles did handed on to it, and the disk
// as a crash leaves it.
#include <algorithm>
#include <memory>

#include "support/fake_disk.h"
#include "support/fake_system.h"

namespace nicktool {

FakeSystem::FakeSystem() = default;
FakeSystem::~FakeSystem() = default;

void FakeSystem::StartDisk() {
  IdentifyFiles();
  uint64_t highest = 0;
  for (const auto& [name, file] : files) highest = std::max(highest, file.id);
  // Identities given from here on are new ones, whatever the stage gave.
  next_id_ = std::max(next_id_, highest + 1);
  disk_ = std::make_unique<FakeDisk>(files);
}

FakeDisk FakeSystem::Crashed() {
  if (!disk_) StartDisk();
  FakeDisk disk = *disk_;
  disk.Crash(files);
  return disk;
}

void FakeSystem::Wrote(uint64_t id, int64_t offset, std::string_view bytes) {
  if (disk_) disk_->Wrote(id, offset, bytes);
}

void FakeSystem::Truncated(uint64_t id, int64_t length) {
  if (disk_) disk_->Resized(id, length);
}

void FakeSystem::NamesChanged(const std::vector<std::string>& names) {
  if (!disk_) return;
  for (const std::string& name : names) IdOf(name);
  disk_->NamesChanged(names, files);
}

void FakeSystem::FileSynced(uint64_t id) {
  const std::string* data = DataOf(id);
  if (disk_ && data != nullptr) disk_->FileSynced(id, *data);
}

void FakeSystem::DirectorySynced(const std::string& path) {
  if (!disk_) return;
  IdentifyFiles();
  disk_->DirectorySynced(path, files);
}

void FakeSystem::FileSystemSynced(uint64_t volume) {
  if (!disk_) return;
  IdentifyFiles();
  disk_->FileSystemSynced(volume, files);
}

void FakeSystem::IdentifyFiles() {
  for (const auto& [name, file] : files) {
    if (FakeDisk::HoldsContent(file)) IdOf(name);
  }
}

}  // namespace nicktool
