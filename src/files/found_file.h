// SPDX-License-Identifier: MIT
// The user file as the walk found it, and who else could come to it that
// way: what the steps after the walk work through.
#ifndef NICKTOOL_FILES_FOUND_FILE_H_
#define NICKTOOL_FILES_FOUND_FILE_H_

#include <memory>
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
};

}  // namespace nicktool

#endif  // NICKTOOL_FILES_FOUND_FILE_H_
