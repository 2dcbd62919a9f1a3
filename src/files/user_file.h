// SPDX-License-Identifier: MIT
// Finding the user file once: its path walked one name at a time through
// directory handles, and the file opened once, for every later step to work
// through.
#ifndef NICKTOOL_FILES_USER_FILE_H_
#define NICKTOOL_FILES_USER_FILE_H_

#include <optional>
#include <string>
#include <string_view>

#include "core/command_path.h"
#include "files/found_file.h"
#include "files/refusal.h"
#include "platform/system.h"

namespace nicktool {

// What the file is found for.
enum class FileUse {
  kReading,  // the listing options: opened read-only
  kEditing,  // the writing options: opened read-write where allowed, else
             // read-only (the writes then fail where they come), and the
             // path must pass the ownership rule below
  kCopy,     // an earlier copy of the user file, for --restore: found under
             // kEditing's rules but opened read-only, with the ownership
             // rule asked of the user file instead, and never the user
             // file itself
};

// Walks the path `typed` as the system takes it (CommandPath::system: a
// backslash read as a slash) from the system's start directory. Each name, as
// the system reads it (FileSystem::SpelledAsOpened: a typed name by its place
// unless the path's root keeps names as typed, a link's as it is), is chosen by
// MatchName (files/path_rules.h) from the held directory's names and opened
// once as an Entry, never followed and never opened for I/O; every fact comes
// from that handle. A name the system reads as a device
// (FileSystem::IsDeviceName) is not found before anything is opened. A link is
// read from its handle and its text walked the same way (from the root where
// absolute, else from the link's directory), at most 40 links; "." stays and
// ".." is the held directory's parent. The regular file at the end is opened
// from its entry's handle: nothing else (a directory, a device, a pipe) is ever
// opened for I/O. Where the system cannot open from a handle, the file is
// opened by name only in a directory no one else may change, else not found.
// Nothing when a name is not found, the path ends in a separator or in anything
// but a regular file, or the file cannot be opened.
//
// For kEditing, where the held directory may be changed by others
// (OthersMayChange, files/writer_rule.h): a name that several entries match
// ignoring case, or an entry on another file system than that directory,
// is not found. And whoever may rename or replace an entry the walk took,
// in any directory it looked a name up in (EntryWriters), must be able to
// write the file held by the way the walk came to it (AllMayWrite);
// otherwise nothing is found, since they could have put there any file
// they may move. A directory's or the file's access list that cannot be
// read, or an account the rule cannot judge, finds nothing either.
//
// The found directory and name are where the typed path's last name was
// found (the link's own, where it ends in a link), for the backup beside it.
// For kEditing the result also holds the file's permissions and every
// directory searched (files/found_file.h).
//
// For kCopy, `user_file` (found for kEditing) is the file that whoever may
// change the copy's path, or write the copy itself (FileWriters), must be
// able to write by the way it was found: a copy that they could have put
// there or changed decides what is written into the user file. A file of
// the same identity as the user file is not found.
//
// Where nothing is found because a rule of this program's own refused what
// the walk came to (the writer rule, case twins or an unlisted directory
// others may change, a mount, a device, pipe or socket, the copy being the
// user file or one others may write), the result says why; where a call to
// the system failed (or found the entry no longer of the kind it was asked
// for), `failure` is that call's error, with the path as typed
// (CommandPath::typed) as its path (a rule that could not read a fact it
// needs gives both); where the walk's other rules found nothing, there is
// neither.
struct FindResult {
  std::optional<FoundFile> file;
  std::optional<Refusal> refusal = std::nullopt;  // only where `file` is not
  std::optional<IoError> failure = std::nullopt;  // only where `file` is not
};
FindResult FindUserFile(FileSystem& files, const CommandPath& typed,
                        FileUse use, const FoundFile* user_file = nullptr);

// True when the name the user file was found by still refers to the file
// held open (looked up through the held directory, a final link followed);
// false when the name was removed or now names another file.
bool StillNamed(FoundFile& found);

}  // namespace nicktool

#endif  // NICKTOOL_FILES_USER_FILE_H_
