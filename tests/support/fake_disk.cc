// SPDX-License-Identifier: MIT
// The fake system's disk: each directory's names and each file's content as
// of their last sync, the pieces written and the names changed since, and
// the stored files a crash leaves of them.
#include "support/fake_disk.h"

#include <algorithm>

namespace nicktool {

namespace {

// The stored name of the directory that holds the stored name `name` (""
// for the current directory, "/" for the root).
std::string ParentOf(const std::string& name) {
  // A name without a slash lies in the current directory. "a/b/c" gives "a/b", "/etc" gives "/",
  // "notes" gives "", and the root "/" gives itself, as its only slash is at position 0.
  const size_t cut = name.rfind('/');
  if (cut == std::string::npos) return "";
  return cut == 0 ? "/" : name.substr(0, cut);
}

// `file` as a name on the disk holds it: its content is kept by identity.
FakeSystem::FakeFile AsNamed(FakeSystem::FakeFile file) {
  file.data.clear();
  return file;
}

// A write that starts past the end leaves a gap of zero bytes: "xy" at offset 4 of "ab" first
// grows the data to six bytes, then fills the last two. The offset must not be negative, since it
// is cast to an unsigned size.
void Apply(std::string& data, const std::string& bytes, int64_t offset) {
  const auto at = static_cast<size_t>(offset);
  if (data.size() < at + bytes.size()) data.resize(at + bytes.size(), '\0');
  data.replace(at, bytes.size(), bytes);
}

}  // namespace

bool FakeDisk::HoldsContent(const FakeSystem::FakeFile& file) {
  return file.link.empty() && !file.directory && !file.special;
}

FakeDisk::FakeDisk(const Files& files) {
  for (const auto& [name, file] : files) {
    entries_[name] = AsNamed(file);
    // Content is kept once for each identity, so two names of one file share it, and files must
    // come here with distinct identities or they would overwrite each other.
    if (HoldsContent(file)) contents_[file.id] = file.data;
  }
}

void FakeDisk::Wrote(uint64_t id, int64_t offset, std::string_view bytes) {
  if (crashed_) return;
  std::vector<Piece>& pieces = pieces_[id];
  while (!bytes.empty()) {
    // The first piece runs up to the next sector boundary and later ones start on one. For 100
    // bytes at offset 1000, 1000 % 512 is 488, so the first piece holds 24 bytes and the second
    // holds the other 76 at offset 1024.
    const auto room = static_cast<size_t>(kSector - offset % kSector);
    const std::string_view piece = bytes.substr(0, room);
    pieces.push_back({offset, std::string(piece)});
    offset += static_cast<int64_t>(piece.size());
    bytes.remove_prefix(piece.size());
  }
}

void FakeDisk::Resized(uint64_t id, int64_t length) {
  // A length of zero or more is what marks a piece as a resize when Left replays it. It shares the
  // list with the writes so that it keeps its place among them.
  if (!crashed_) pieces_[id].push_back({0, "", length});
}

void FakeDisk::FileSynced(uint64_t id, const std::string& data) {
  if (crashed_) return;
  contents_[id] = data;
  // The synced content already includes these pieces; if they stayed, Left could replay old writes
  // over newer bytes.
  pieces_.erase(id);
}

void FakeDisk::NamesChanged(const std::vector<std::string>& names,
                            const Files& files) {
  if (crashed_ || names.empty()) return;
  // All the names go into one change, so a crash keeps a whole rename or none of it. The caller
  // must have updated `files` first, as a name still found there is recorded as present.
  NameChange change;
  for (const std::string& name : names) {
    const auto it = files.find(name);
    if (it == files.end()) {
      change.emplace_back(name, std::nullopt);
    } else {
      change.emplace_back(name, AsNamed(it->second));
    }
  }
  changes_[ParentOf(names.front())].push_back(std::move(change));
}

void FakeDisk::DirectorySynced(const std::string& directory,
                               const Files& files) {
  if (crashed_) return;
  // The directory's old names go before the current ones are copied in, or a name removed since
  // the last sync would survive. File contents are not touched: a new file that was not synced
  // itself comes back empty.
  std::erase_if(entries_, [&](const auto& entry) {
    return ParentOf(entry.first) == directory;
  });
  for (const auto& [name, file] : files) {
    if (ParentOf(name) == directory) entries_[name] = AsNamed(file);
  }
  changes_.erase(directory);
}

void FakeDisk::FileSystemSynced(uint64_t volume, const Files& files) {
  if (crashed_) return;
  std::erase_if(entries_, [&](const auto& entry) {
    return entry.second.volume == volume;
  });
  for (const auto& [name, file] : files) {
    if (file.volume != volume) continue;
    entries_[name] = AsNamed(file);
    if (HoldsContent(file)) {
      contents_[file.id] = file.data;
      pieces_.erase(file.id);
    }
  }
  // A directory lies on the file system its own entry does (an implied
  // one on the first).
  std::erase_if(changes_, [&](const auto& directory) {
    const auto it = files.find(directory.first);
    return (it == files.end() ? 1 : it->second.volume) == volume;
  });
}

void FakeDisk::Crash(const Files& files) {
  if (crashed_) return;
  // A copy is taken because the caller's map may go on changing. A second crash returns above, so
  // the state at the first one stays.
  live_ = files;
  crashed_ = true;
}

std::map<uint64_t, size_t> FakeDisk::UnsyncedPieces() const {
  std::map<uint64_t, size_t> counts;
  for (const auto& [id, pieces] : pieces_) {
    if (!pieces.empty()) counts[id] = pieces.size();
  }
  return counts;
}

std::map<std::string, size_t> FakeDisk::UnsyncedChanges() const {
  std::map<std::string, size_t> counts;
  for (const auto& [directory, changes] : changes_) {
    if (!changes.empty()) counts[directory] = changes.size();
  }
  return counts;
}

// The work is done on a copy of the synced names, so one crashed disk can be asked again and again
// with different choices in `kept`.
FakeDisk::Files FakeDisk::Left(const Kept& kept) const {
  Files left = entries_;
  for (const auto& [directory, changes] : changes_) {
    const auto count = kept.changes.find(directory);
    // A count larger than the number of changes keeps them all.
    const size_t n = count == kept.changes.end()
                         ? 0
                         : std::min(count->second, changes.size());
    for (size_t i = 0; i < n; ++i) {
      for (const auto& [name, entry] : changes[i]) {
        if (entry) {
          left[name] = *entry;
        } else {
          left.erase(name);
        }
      }
    }
  }
  // Content is filled in after the names have settled, because the entries carry just an identity;
  // a file under a kept new name thus gets the content synced under its old one.
  for (auto& [name, file] : left) {
    if (!HoldsContent(file)) continue;
    const auto content = contents_.find(file.id);
    file.data = content == contents_.end() ? "" : content->second;
    const auto pieces = pieces_.find(file.id);
    const auto chosen = kept.pieces.find(file.id);
    if (pieces == pieces_.end() || chosen == kept.pieces.end()) continue;
    for (size_t i = 0; i < pieces->second.size(); ++i) {
      // A choice list shorter than the pieces drops the rest. Kept pieces still go on in the order
      // they were made, so a later write wins where two overlap.
      if (i >= chosen->second.size() || !chosen->second[i]) continue;
      const Piece& piece = pieces->second[i];
      if (piece.length >= 0) {
        file.data.resize(static_cast<size_t>(piece.length), '\0');
      } else {
        Apply(file.data, piece.bytes, piece.offset);
      }
    }
  }
  return left;
}

}  // namespace nicktool
