// SPDX-License-Identifier: MIT
// The rules every system applies to a path typed on the DOS-style command
// line, and to each name of it looked up in a directory: written once here,
// over the directory handles of the system seam.
#ifndef NICKTOOL_PLATFORM_PATH_RULES_H_
#define NICKTOOL_PLATFORM_PATH_RULES_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace nicktool {

// The typed path with its trailing blanks dropped and every backslash read
// as a slash (the one separator of the result). Pure; never fails.
std::string NormalizeTypedPath(std::string_view typed);

// True when `a` and `b` are equal ignoring ASCII case.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// The name `typed` refers to in `directory`, spelled as the directory
// holds it: itself where an entry is spelled so (a dangling link counts),
// else the one entry equal to it ignoring ASCII case, else `typed` where
// the system finds an entry by it (a directory that cannot be read, a
// system that ignores letter case beyond ASCII). Nothing when none is
// found, or when several entries are equal to it ignoring case and none
// exactly, since which was meant cannot be told. "." and ".." are taken as
// they are.
std::optional<std::string> MatchName(Directory& directory,
                                     std::string_view typed);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_PATH_RULES_H_
