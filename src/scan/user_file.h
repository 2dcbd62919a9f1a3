// SPDX-License-Identifier: MIT
// Finding the user file once: its path walked one name at a time through
// directory handles, and the file opened once, for every later step to work
// through.
#ifndef NICKTOOL_SCAN_USER_FILE_H_
#define NICKTOOL_SCAN_USER_FILE_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace nicktool {

// What the file is found for.
enum class FileUse {
  kReading,  // the listing options: opened read-only
  kEditing,  // the writing options: opened read-write where allowed, else
             // read-only (the writes then fail where they come), and the
             // path must pass the ownership rule below
};

// Walks the typed path (trailing blanks dropped, a backslash read as a
// slash) from the system's start directory, each name looked up by
// MatchName (platform/path_rules.h) in the directory opened for the one before, and opens the file
// the last name refers to. Nothing when a name is not found, the path ends
// in a separator, the last name is not a regular file (a directory, a
// pipe, a device) or cannot be opened.
//
// For kEditing, every entry the walk passes through (each directory, a
// link on the way or at the end, and the user file's own name) that lies
// in a directory others may write to must be owned by the superuser, the
// running user or the user file's owner; otherwise nothing is found, so
// that another user who may make entries there cannot choose the file.
// For kEditing the result's `reach` says who else could come to the file
// the way the walk did (platform/system.h).
std::optional<FoundFile> FindUserFile(System& system, std::string_view typed,
                                      FileUse use);

// True when the name the user file was found by still refers to the file
// held open (looked up through the held directory, a final link followed
// as the open did); false when the name was removed or now names another
// file.
bool StillNamed(FoundFile& found);

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_USER_FILE_H_
