// SPDX-License-Identifier: MIT
// What a valid command asks for: the user file and the option's row.
#ifndef NICKTOOL_CORE_INVOCATION_H_
#define NICKTOOL_CORE_INVOCATION_H_

#include "core/command_path.h"
#include "core/option.h"

namespace nicktool {

// The command's paths are made once, at dispatch (core/command_path.h);
// every later step takes the spelling it needs from them.
struct Invocation {
  // The user file's path, and the blanks between it and the option code.
  CommandPath user_file;
  // The working option asked for (-L when the command named none).
  OptionRow option;
  // For --restore, the earlier copy's path; empty for every other option.
  CommandPath copy = {};
};

}  // namespace nicktool

#endif  // NICKTOOL_CORE_INVOCATION_H_
