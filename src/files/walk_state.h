// SPDX-License-Identifier: MIT
// The state of one walk to the user file: the names still to take, the
// directory held and how the walk came to it, what the writing options'
// rules are judged from, and the steps on the held directory that every
// part of the walk (files/path_walk.h) shares.
#ifndef NICKTOOL_FILES_WALK_STATE_H_
#define NICKTOOL_FILES_WALK_STATE_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/found_file.h"
#include "files/mount_rule.h"
#include "files/refusal.h"
#include "files/user_file.h"
#include "files/writer_rule.h"
#include "platform/system.h"

namespace nicktool {

// The walk's state, for PathWalk (files/path_walk.h) to take the names
// with; its members are the walk's own, shared by its steps.
class WalkState {
 public:
  // Where the walk refused what it found, why (a rule of the writing
  // options, or one of the walk's own).
  const std::optional<Refusal>& refusal() const { return refusal_; }
  // Where the walk found nothing because a call to the system failed, its
  // error (also where that failure is why a rule refused what it found).
  std::optional<IoError>& failure() { return failure_; }

 protected:
  // `judged`, when not null, is the user file the writer rule is asked of
  // in place of the file found, and which the file found must not be.
  WalkState(FileSystem& files, FileUse use, const FoundFile* judged)
      : system_(files),
        editing_(use != FileUse::kReading),
        read_write_(use == FileUse::kEditing),
        judged_(judged),
        accounts_(files),
        running_user_(files.CurrentUser()) {}
  ~WalkState() = default;

  // Puts the names of `path` before those still to take, as PathNames
  // gives them.
  void PushNames(std::string_view path);
  // Holds `directory` (described by `info`, on `mount`) as the one to walk
  // from. Fails where the writing options' rules cannot judge it (its
  // access list cannot be read).
  Status Enter(std::unique_ptr<Directory> directory, const EntryInfo& info,
               const MountFacts& mount);
  // Holds `start` (a start directory or root OpenStart gave, at_shown_
  // already its spelling) as the one to walk from: true where the mount
  // rule lets the walk look at it and Enter held it; else false, with the
  // refusal noted where a rule refused it.
  bool HoldStart(std::unique_ptr<Directory> start);
  // Notes `error`, where the walk ends for a failed call, and finds
  // nothing.
  std::nullopt_t Failed(std::optional<IoError> error) {
    failure_ = std::move(error);
    return std::nullopt;
  }
  // Finds nothing, for a path that ends at the directory `name`.
  std::nullopt_t NotAFile(std::string_view name) {
    return Failed(IoError{.op = IoOp::kOpen,
                          .fault = IoFault::kWrongKind,
                          .path = std::string(name)});
  }
  // The mount `handle` (an Entry or a Directory) lies on, read where the
  // mount rule applies (the writing options); whether the walk may look at
  // what lies there, reached from the held directory (`from_held`) or not
  // (the start, a parent).
  template <typename Handle>
  bool Admits(Handle& handle, bool from_held, MountFacts* mount);
  // Whether others may change the held directory's names; fails where
  // that cannot be judged (its access list cannot be read).
  Result<bool> Shared();
  // The writer rule over the walk so far, for the file opened with the
  // permissions `file`: true where whoever may change the path (and, for a
  // copy, whoever may write it) may write the file the rule is asked of;
  // else the refusal is noted.
  bool WritersMayWrite(const Permissions& file);
  // Notes why the walk refuses what it found, and the failed call that is
  // the cause where there is one; nothing, for the caller to return.
  std::nullopt_t Refuse(Refusal::Kind kind, std::string where = "",
                        Culprit who = {},
                        std::optional<IoError> cause = std::nullopt);
  // The held directory's spelling (as the walk came to it) with `name`
  // after it.
  std::string ShownWith(std::string_view name) const;
  // The regular file `entry` (named `name` in the held directory, with the
  // facts `info`), opened for I/O from its handle: read-write where the
  // walk is for it and that open succeeds, else read-only; the failed
  // open's error where neither can be had.
  Result<std::unique_ptr<File>> OpenHeld(Entry& entry, const std::string& name,
                                         const EntryInfo& info);
  // One open of OpenHeld's, in `mode`: from the handle, else by name only
  // where others may not change the held directory, and only of that file.
  Result<std::unique_ptr<File>> OpenHeldAs(Entry& entry,
                                           const std::string& name,
                                           const EntryInfo& info,
                                           OpenMode mode);

  FileSystem& system_;
  const bool editing_;     // the writing options' rules apply
  const bool read_write_;  // opened for writing where allowed
  const FoundFile* const judged_;
  Accounts accounts_;
  const int64_t running_user_;
  std::deque<std::string> names_;
  size_t typed_left_ = 0;  // how many of the last names_ are typed ones
  std::unique_ptr<Directory> owned_;  // the directory held, unless the
                                      // walk keeps it as the typed path's
  Directory* at_ = nullptr;           // the directory held
  EntryInfo at_info_;
  MountFacts at_mount_;
  Permissions at_permissions_;  // for the writing options
  // Others may change the held directory's names (OthersMayChange): known
  // from the entry for the writing options, asked when first needed for
  // the listings.
  std::optional<bool> shared_;
  // Each directory a name was looked up in, with the owner of the entry
  // the walk took there and its spelling, for the writer rule.
  struct Taken {
    Permissions dir;
    int64_t entry_owner;
    std::string shown;
  };
  std::vector<Taken> taken_;
  std::vector<Permissions> searched_;
  // The held directory as the walk came to it: '/'-separated, "/" for the
  // root, "." for the current directory.
  std::string at_shown_;
  std::optional<Refusal> refusal_;
  std::optional<IoError> failure_;
};

template <typename Handle>
bool WalkState::Admits(Handle& handle, bool from_held, MountFacts* mount) {
  if (!editing_) return true;
  *mount = handle.Mount();
  return MayLookInto(*mount, from_held ? &at_mount_ : nullptr, running_user_);
}

}  // namespace nicktool

#endif  // NICKTOOL_FILES_WALK_STATE_H_
