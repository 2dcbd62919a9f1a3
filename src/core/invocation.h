// SPDX-License-Identifier: MIT
// What a valid command asks for: the user file and the option's row.
#ifndef NICKTOOL_CORE_INVOCATION_H_
#define NICKTOOL_CORE_INVOCATION_H_

#include <string>
#include <string_view>

#include "core/option.h"

namespace nicktool {

struct Invocation {
  // The path as typed (upper-cased), ending with the blank that separated it
  // from the option code when one followed.
  std::string user_file_path;
  // The same path with its own bytes, as typed before a to z were
  // upper-cased: the name the file is looked up by. Messages show
  // user_file_path.
  std::string typed_path;
  // The working option asked for (-L when the command named none).
  OptionRow option;

  // The path as the messages about the user file show it: upper-cased,
  // without the blank that separated it from the option code.
  std::string_view ShownPath() const {
    std::string_view path = user_file_path;
    while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
    return path;
  }
};

}  // namespace nicktool

#endif  // NICKTOOL_CORE_INVOCATION_H_
