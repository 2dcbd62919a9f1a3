// SPDX-License-Identifier: MIT
// The walk's steps on the held directory: entering a directory or a start,
// the mount rule and whether others may change the names, the writer rule
// over the way the walk came, and the open of the file found from its
// entry's handle.
#include "files/walk_state.h"

#include <iterator>
#include <utility>

#include "files/path_rules.h"
#include "files/writer_check.h"

namespace nicktool {

std::nullopt_t WalkState::Refuse(Refusal::Kind kind, std::string where,
                                 Culprit who, std::optional<IoError> cause) {
  refusal_ = Refusal{kind, std::move(where), who};
  failure_ = std::move(cause);
  return std::nullopt;
}

std::string WalkState::ShownWith(std::string_view name) const {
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

void WalkState::PushNames(std::string_view path) {
  std::vector<std::string> names = PathNames(path);
  names_.insert(names_.begin(), std::make_move_iterator(names.begin()),
                std::make_move_iterator(names.end()));
}

Status WalkState::Enter(std::unique_ptr<Directory> directory,
                        const EntryInfo& info, const MountFacts& mount) {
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

bool WalkState::HoldStart(std::unique_ptr<Directory> start) {
  MountFacts start_mount;
  if (!Admits(*start, false, &start_mount)) {
    if (start_mount.table == MountTable::kRead) {
      Refuse(Refusal::Kind::kUserMount, at_shown_);
    }
    return false;
  }
  const EntryInfo start_info = start->Info();
  if (Status entered = Enter(std::move(start), start_info, start_mount);
      !entered.ok()) {
    Refuse(Refusal::Kind::kUnjudged, at_shown_, {}, std::move(entered.error()));
    return false;
  }
  return true;
}

Result<bool> WalkState::Shared() {
  if (shared_) return *shared_;
  Result<AccessListRead> list = at_->ReadAccessList();
  if (!list.ok()) return std::move(list.error());
  at_permissions_ = PermissionsOf(at_info_, *list);
  shared_ = OthersMayChange(accounts_, at_info_, at_permissions_);
  return *shared_;
}

bool WalkState::WritersMayWrite(const Permissions& file) {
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

Result<std::unique_ptr<File>> WalkState::OpenHeldAs(Entry& entry,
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

Result<std::unique_ptr<File>> WalkState::OpenHeld(Entry& entry,
                                                  const std::string& name,
                                                  const EntryInfo& info) {
  if (read_write_) {
    Result<std::unique_ptr<File>> file =
        OpenHeldAs(entry, name, info, OpenMode::kReadWrite);
    if (file.ok()) return file;
  }
  return OpenHeldAs(entry, name, info, OpenMode::kReadOnly);
}

}  // namespace nicktool
