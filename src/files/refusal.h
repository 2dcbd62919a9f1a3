// SPDX-License-Identifier: MIT
// Why the walk refused a file it could have used, by a rule of this
// program's own, and the reason as the refusal line shows it. A missing
// file, a directory, a refused open are no refusals: they keep the
// not-found message.
#ifndef NICKTOOL_FILES_REFUSAL_H_
#define NICKTOOL_FILES_REFUSAL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace nicktool {

// A writer the rule counts: a user, a group (its members counted each), or
// everyone.
struct Culprit {
  enum class Kind { kUser, kGroup, kEveryone };
  Kind kind = Kind::kEveryone;
  int64_t id = -1;  // the user's or group's number
};

struct Refusal {
  enum class Kind {
    kWriter,        // `who` may change `where`, and may not write the file
    kUnjudged,      // who may change `where` cannot be told (a list that
                    // cannot be read, an account the database does not know)
    kFileUnjudged,  // who may write the file cannot be told
    kCaseTwins,     // `where`, which others may change, holds names that
                    // differ only in letter case
    kUnlisted,      // the names of `where`, which others may change, cannot
                    // be read
    kUserMount,     // `where` lies on a file system another user mounted
    kSharedMount,   // `where` is another file system, in a directory others
                    // may change
    kNotRegular,    // it is a device, a pipe or a socket
    kIsUserFile,    // (the copy) it is the user file itself
    kCopyWriter,    // (the copy) `who` may write it, and not the user file
  };
  Kind kind = Kind::kWriter;
  // A directory, or an entry, as the walk spelled it: '/'-separated, "/"
  // for the root and "." for the current directory.
  std::string where;
  Culprit who;
};

// The separator the typed path `typed` shows its names with: a backslash
// where it has one and no slash, else a slash.
char PathSeparator(std::string_view typed);

// The reason of `refusal` as the refusal line gives it, one item of the
// fixed list the manual's DIAGNOSTICS explains: `where` upper-cased, with
// `separator` between its names, and the culprit by the name `files` gives
// it, else by number ("others may change /SRV/DROP").
std::string RefusalText(FileSystem& files, const Refusal& refusal,
                        char separator);

}  // namespace nicktool

#endif  // NICKTOOL_FILES_REFUSAL_H_
