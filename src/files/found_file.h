// SPDX-License-Identifier: MIT
// The user file as the walk found it, and who else could come to it that
// way: what the steps after the walk work through.
#ifndef NICKTOOL_FILES_FOUND_FILE_H_
#define NICKTOOL_FILES_FOUND_FILE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/system.h"

namespace nicktool {

// Who else could reach the user file by the way the walk came to it: each
// false unless every directory the walk passed through (its links'
// directories included) lets them search it. Others reach it where every
// such directory grants search to others; the file's group where every
// one grants search to others, or has the file's group and grants that
// group search.
struct Reach {
  bool group = false;
  bool others = false;
};

// The user file as found: the directory whose entries named it, the name it
// has there, and the file opened once. Every later step works through
// these handles.
struct FoundFile {
  std::unique_ptr<Directory> directory;
  std::string name;
  std::unique_ptr<File> file;
  // Set by the walk for the writing options; a backup is no more open than
  // this lets it be.
  Reach reach;
  // The running user the walk judged mounts for (files/mount_rule.h): the
  // later looks at names beside the file keep out of the same mounts.
  int64_t running_user = -1;
  // Where the typed path's last name is a symbolic link: that link's
  // identity, and the name the file itself was found by, with its directory
  // (null: `directory`), for the check that it is still named.
  struct ByLink {
    FileId link;
    std::unique_ptr<Directory> directory;
    std::string name;
  };
  std::optional<ByLink> by_link;
};

}  // namespace nicktool

#endif  // NICKTOOL_FILES_FOUND_FILE_H_
