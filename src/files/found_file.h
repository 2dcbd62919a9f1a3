// SPDX-License-Identifier: MIT
// The user file as the walk found it, and who else could come to it that
// way: what the steps after the walk work through.
#ifndef NICKTOOL_FILES_FOUND_FILE_H_
#define NICKTOOL_FILES_FOUND_FILE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/access_rules.h"
#include "platform/system.h"

namespace nicktool {

// The user file as found: the directory whose entries named it, the name it
// has there, and the file opened once. Every later step works through
// these handles.
struct FoundFile {
  std::unique_ptr<Directory> directory;
  std::string name;
  std::unique_ptr<File> file;
  // The file's identity when the walk opened it.
  FileId id;
  // Set by the walk for the writing options, each read from the handles
  // the walk held: who may use the file, and every directory the walk
  // looked a name up in (its links' directories included), which whoever
  // comes to the file that way must be able to search. A backup is no more
  // open than these let it be.
  Permissions permissions;
  std::vector<Permissions> path;
  // Others may change the entries of `directory` (files/writer_rule.h).
  bool directory_shared = false;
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
