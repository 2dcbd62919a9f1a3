// SPDX-License-Identifier: MIT
// A path from the command line (the user file's, or the earlier copy's for
// --restore), made once when the command is dispatched, in each form its
// users take it in.
#ifndef NICKTOOL_CORE_COMMAND_PATH_H_
#define NICKTOOL_CORE_COMMAND_PATH_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace nicktool {

// One path of the command line. The three spellings are equally long: each
// is the path without the blanks that followed it.
struct CommandPath {
  // Upper-cased (AsciiUpper), as the messages about the file show it.
  std::string shown;
  // The bytes as typed: what the explanations name and what a failed call
  // on the file is reported with.
  std::string typed;
  // As the system takes it: the typed bytes with each backslash read as a
  // slash, the one separator the walk to the file splits at.
  std::string system;
  // How many blanks stood between the path and the option code after it: 1
  // where a code followed, more where a path handed over whole ended in
  // blanks of its own, 0 where nothing followed (and for a copy's path,
  // which ends the command). Only the backup's length rule counts them
  // (guard/backup.h).
  size_t blanks_after = 0;
};

// The path typed as `typed`, less any trailing blanks, followed by
// `blanks_after` blanks before an option code. Pure; never fails.
CommandPath MakeCommandPath(std::string_view typed, size_t blanks_after = 0);

}  // namespace nicktool

#endif  // NICKTOOL_CORE_COMMAND_PATH_H_
