// SPDX-License-Identifier: MIT
// What a valid command asks for: the user file and the option's row.
#ifndef NICKTOOL_CORE_INVOCATION_H_
#define NICKTOOL_CORE_INVOCATION_H_

#include <cstddef>
#include <string>

#include "core/option.h"

namespace nicktool {

// The path is held in one form from dispatch on: without the blank that
// separated it from the option code, and without any other trailing blank.
struct Invocation {
  // The path as typed (upper-cased): as the messages about the user file
  // show it.
  std::string user_file_path;
  // The same path with its own bytes, as typed before a to z were
  // upper-cased: the name the file is looked up by.
  std::string typed_path;
  // The working option asked for (-L when the command named none).
  OptionRow option;
  // How many blanks stood between the path and the option code: 1 where a
  // code followed, more where a path handed over whole ended in blanks of
  // its own, 0 where the command named no code. Only the backup's length
  // rule counts them (guard/backup.h).
  size_t blanks_after_path = 0;
  // For --restore, the earlier copy's path, in the same one form: as
  // messages show it (upper-cased), and with its own bytes, the name it is
  // looked up by. Both empty for every other option.
  std::string copy_path = {};
  std::string copy_typed_path = {};
};

}  // namespace nicktool

#endif  // NICKTOOL_CORE_INVOCATION_H_
