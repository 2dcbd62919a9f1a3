// SPDX-License-Identifier: MIT
// The walk to the user file, name by name: each name opened once as an
// entry that is never followed and never opened for I/O, every fact read
// from that handle, links read from their own handles and walked the same
// way, and the regular file at the end opened from its entry's handle.
#include "files/path_walk.h"

#include <utility>

namespace nicktool {

namespace {

// More links than this on one walk: the path is not found (as a system's
// own walk gives up on a loop).
constexpr int kMostLinks = 40;

}  // namespace

std::optional<FoundFile> PathWalk::Find(std::string_view path) {
  std::string_view rest;
  Result<std::unique_ptr<Directory>> start = system_.OpenStart(path, &rest);
  at_shown_ = rest.size() < path.size()
                  ? std::string(path.substr(0, path.size() - rest.size()))
                  : ".";
  if (!start.ok()) return Failed(start.error());
  if (!HoldStart(std::move(*start))) return std::nullopt;
  PushNames(rest);
  typed_left_ = names_.size();
  if (names_.empty()) return std::nullopt;
  const bool as_typed = system_.NamesAsTyped(path);

  int links = 0;
  while (!names_.empty()) {
    const std::string typed = std::move(names_.front());
    names_.pop_front();
    const bool typed_name = typed_left_ == names_.size() + 1;
    const bool typed_last = typed_name && --typed_left_ == 0;
    if (typed == ".") {
      if (names_.empty()) return NotAFile(typed);  // a directory at the end
      continue;
    }
    // A name the system reads as a device is never looked up.
    if (system_.IsDeviceName(typed)) {
      if (names_.empty()) return Refuse(Refusal::Kind::kNotRegular);
      return std::nullopt;
    }
    // The typed path's names are trimmed as the system trims them, unless
    // its root keeps them as typed; those of a link's text are taken as
    // they are.
    NamePlace place = typed_last ? NamePlace::kLast : NamePlace::kOnTheWay;
    if (!typed_name || as_typed) place = NamePlace::kAsIs;
    std::optional<Step> step = LookUp(typed, place, typed_last);
    if (!step) return std::nullopt;

    if (step->info.kind == EntryKind::kSymlink) {
      if (!FollowLink(*step->entry, &links)) return std::nullopt;
      continue;
    }
    if (step->info.kind == EntryKind::kDirectory) {
      // A directory at the end.
      if (names_.empty()) return NotAFile(step->name);
      if (!EnterDirectory(*step)) return std::nullopt;
      continue;
    }
    return OpenFound(*step);
  }
  return std::nullopt;
}

std::optional<PathWalk::Step> PathWalk::LookUp(const std::string& typed,
                                               NamePlace place,
                                               bool typed_last) {
  // The directory's names choose the name; its open is its only look.
  NameMiss miss = NameMiss::kNoSuchName;
  std::optional<std::string> name = MatchName(
      *at_, system_.SpelledAsOpened(typed, place), editing_ && *shared_, &miss);
  if (!name) {
    if (miss == NameMiss::kSeveral) {
      return Refuse(Refusal::Kind::kCaseTwins, at_shown_);
    }
    if (miss == NameMiss::kUnlisted) {
      return Refuse(Refusal::Kind::kUnlisted, at_shown_);
    }
    return Failed(IoError{.op = IoOp::kLookUp,
                          .fault = IoFault::kNoSuchName,
                          .path = std::string(typed)});
  }
  Result<std::unique_ptr<Entry>> opened = at_->OpenEntry(*name);
  if (!opened.ok()) return Failed(opened.error());
  std::unique_ptr<Entry> entry = std::move(*opened);
  // Its mount is judged before anything is asked of what lies there.
  MountFacts mount;
  if (!Admits(*entry, *name != "..", &mount)) {
    // Without the mount table, the not-found message.
    if (mount.table != MountTable::kRead) return std::nullopt;
    return Refuse(Refusal::Kind::kUserMount, ShownWith(*name));
  }
  const EntryInfo info = entry->Info();
  if (info.kind == EntryKind::kMissing) return Failed(info.error);
  if (editing_) {
    // Whoever may rename or replace the entry taken here could have put
    // any other there.
    searched_.push_back(at_permissions_);
    taken_.push_back({at_permissions_, info.owner, at_shown_});
  }
  // Another file system mounted on a name that others could have put
  // there (a parent is no such name).
  if (editing_ && *shared_ && *name != ".." &&
      info.id.volume != at_info_.id.volume) {
    return Refuse(Refusal::Kind::kSharedMount, ShownWith(*name));
  }
  if (typed_last) {
    typed_name_ = *name;
    typed_shared_ = editing_ && *shared_;
    typed_entry_ = info.id;
    typed_link_ = info.kind == EntryKind::kSymlink;
    if (owned_.get() == at_) typed_directory_ = std::move(owned_);
  }
  return Step{.name = std::move(*name),
              .entry = std::move(entry),
              .info = info,
              .mount = mount};
}

bool PathWalk::FollowLink(Entry& entry, int* links) {
  if (++*links > kMostLinks) return false;
  const Result<std::string> target = entry.ReadLink();
  if (!target.ok()) {
    Failed(target.error());
    return false;
  }
  if (target->empty()) return false;
  std::string_view link_rest = *target;
  if (system_.RootLength(*target) > 0) {
    Result<std::unique_ptr<Directory>> root =
        system_.OpenStart(*target, &link_rest);
    if (!root.ok()) {
      Failed(root.error());
      return false;
    }
    at_shown_ = target->substr(0, target->size() - link_rest.size());
    if (!HoldStart(std::move(*root))) return false;
  }
  PushNames(link_rest);
  return true;
}

bool PathWalk::EnterDirectory(Step& step) {
  Result<std::unique_ptr<Directory>> next = step.entry->OpenAsDirectory();
  if (!next.ok()) {
    Failed(next.error());
    return false;
  }
  const std::string shown = ShownWith(step.name);
  if (Status entered = Enter(std::move(*next), step.info, step.mount);
      !entered.ok()) {
    Refuse(Refusal::Kind::kUnjudged, shown, {}, std::move(entered.error()));
    return false;
  }
  at_shown_ = shown;
  return true;
}

std::optional<FoundFile> PathWalk::OpenFound(Step& step) {
  // A device, a pipe or a socket is never opened; a file must be last.
  if (!names_.empty()) return std::nullopt;
  if (step.info.kind != EntryKind::kRegular) {
    return Refuse(Refusal::Kind::kNotRegular);
  }
  Result<std::unique_ptr<File>> opened_file =
      OpenHeld(*step.entry, step.name, step.info);
  if (!opened_file.ok()) return Failed(opened_file.error());
  std::unique_ptr<File> file = std::move(*opened_file);
  const EntryInfo held = file->Info();
  if (held.kind == EntryKind::kMissing) return Failed(held.error);
  if (held.kind != EntryKind::kRegular || held.id != step.info.id) {
    return std::nullopt;
  }
  if (judged_ != nullptr && judged_->id == held.id) {
    return Refuse(Refusal::Kind::kIsUserFile);
  }
  Permissions permissions;
  if (editing_) {
    Result<AccessListRead> list = file->ReadAccessList();
    if (!list.ok()) {
      return Refuse(Refusal::Kind::kFileUnjudged, "", {},
                    std::move(list.error()));
    }
    permissions = PermissionsOf(held, *list);
    if (!WritersMayWrite(permissions)) return std::nullopt;
  }
  if (!typed_directory_) return std::nullopt;
  FoundFile found{.directory = std::move(typed_directory_),
                  .name = std::move(typed_name_),
                  .file = std::move(file),
                  .id = held.id,
                  .permissions = std::move(permissions),
                  .path = std::move(searched_),
                  .directory_shared = typed_shared_,
                  .running_user = running_user_,
                  .by_link = std::nullopt};
  if (typed_link_) {
    found.by_link = FoundFile::ByLink{
        typed_entry_, owned_.get() == at_ ? std::move(owned_) : nullptr,
        step.name};
  }
  return found;
}

}  // namespace nicktool
