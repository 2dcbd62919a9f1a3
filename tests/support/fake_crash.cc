// SPDX-License-Identifier: MIT
// The fake system's side of its disk (fake_disk.h): the stage put on it at
// the first operation, what the handles did handed on to it, and the disk
// as a crash leaves it.
#include <algorithm>
#include <memory>

#include "support/fake_disk.h"
#include "support/fake_file_system.h"

namespace nicktool {

FakeFileSystem::~FakeFileSystem() = default;

void FakeFileSystem::StartDisk() {
  IdentifyFiles();
  disk_ = std::make_unique<FakeDisk>(files);
}

FakeDisk FakeFileSystem::Crashed() {
  if (!disk_) StartDisk();
  FakeDisk disk = *disk_;
  disk.Crash(files);
  return disk;
}

void FakeFileSystem::Wrote(uint64_t id, int64_t offset,
                           std::string_view bytes) {
  if (disk_) disk_->Wrote(id, offset, bytes);
}

void FakeFileSystem::Truncated(uint64_t id, int64_t length) {
  if (disk_) disk_->Resized(id, length);
}

void FakeFileSystem::NamesChanged(const std::vector<std::string>& names) {
  if (!disk_) return;
  for (const std::string& name : names) IdOf(name);
  disk_->NamesChanged(names, files);
}

void FakeFileSystem::FileSynced(uint64_t id) {
  const std::string* data = DataOf(id);
  if (disk_ && data != nullptr) disk_->FileSynced(id, *data);
}

void FakeFileSystem::DirectorySynced(const std::string& path) {
  if (!disk_) return;
  IdentifyFiles();
  disk_->DirectorySynced(path, files);
}

void FakeFileSystem::FileSystemSynced(uint64_t volume) {
  if (!disk_) return;
  IdentifyFiles();
  disk_->FileSystemSynced(volume, files);
}

}  // namespace nicktool
