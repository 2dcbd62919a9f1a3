// SPDX-License-Identifier: MIT
// The walk to the user file (files/user_file.h): the path's names taken one
// at a time from the held directory, each opened once as an entry, links
// read from their handles and walked the same way, and the file at the end
// opened from its entry and judged by the writing options' rules.
#ifndef NICKTOOL_FILES_PATH_WALK_H_
#define NICKTOOL_FILES_PATH_WALK_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/found_file.h"
#include "files/mount_rule.h"
#include "files/path_rules.h"
#include "files/user_file.h"
#include "files/walk_state.h"
#include "platform/system.h"

namespace nicktool {

// One walk, for FindUserFile; `judged`, when not null, is the user file the
// writer rule is asked of in place of the file found, and which the file
// found must not be.
class PathWalk : public WalkState {
 public:
  PathWalk(FileSystem& files, FileUse use, const FoundFile* judged)
      : WalkState(files, use, judged) {}

  // Walks `path` (separated by '/') as FindUserFile describes; the found
  // file, or nothing (and then refusal() and failure() say why, where a
  // rule refused what it found or a call to the system failed).
  std::optional<FoundFile> Find(std::string_view path);

 private:
  // A name taken from the held directory: the name chosen there, its entry
  // held open, the entry's facts and the mount it lies on.
  struct Step {
    std::string name;
    std::unique_ptr<Entry> entry;
    EntryInfo info;
    MountFacts mount;
  };

  // Takes the name `typed` (to be read as `place` says) from the held
  // directory: chosen by MatchName, opened once as an entry, its mount
  // judged and, for the writing options, the way noted for the writer rule;
  // `typed_last` where it is the typed path's last name. The step, or
  // nothing where the walk ends there (refused, or a call failed).
  std::optional<Step> LookUp(const std::string& typed, NamePlace place,
                             bool typed_last);
  // Puts the text of the link `entry` before the names still to take, from
  // its root (then held) where it is absolute; `*links` counts the links
  // followed. False where the walk ends there: too many links, an empty
  // text, or a failed or refused root.
  bool FollowLink(Entry& entry, int* links);
  // Holds the directory `step` took as the one to walk from; false where
  // it cannot be opened or judged (the failure or refusal noted).
  bool EnterDirectory(Step& step);
  // The end of the walk at `step`, which must be the last name and a
  // regular file: opened from its entry, checked to be the file the entry
  // held and, for the writing options, judged by the writer rule. The file
  // found, or nothing (with the refusal or failure noted where there is
  // one).
  std::optional<FoundFile> OpenFound(Step& step);

  // Where the typed path's last name was found (a link's own directory
  // where it ends in one), and the name found there.
  std::unique_ptr<Directory> typed_directory_;
  std::string typed_name_;
  bool typed_shared_ = false;
  // What the typed path's last name held: its identity, and whether it is
  // a link.
  FileId typed_entry_;
  bool typed_link_ = false;
};

}  // namespace nicktool

#endif  // NICKTOOL_FILES_PATH_WALK_H_
