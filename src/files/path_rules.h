// SPDX-License-Identifier: MIT
// The rules every system applies to a path typed on the DOS-style command
// line, and to each name of it looked up in a directory: written once here,
// over the directory handles of the system seam.
#ifndef NICKTOOL_FILES_PATH_RULES_H_
#define NICKTOOL_FILES_PATH_RULES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

namespace nicktool {

// The names of `path` (separated by '/', as CommandPath::system is), in
// order: the empty names of doubled or leading separators are left out, and
// a final separator gives a last name ".", so that only a directory passes
// there. The root is not
// told apart: "/A" gives "A", "C:/A" gives "C:" and "A". Pure.
std::vector<std::string> PathNames(std::string_view path);

// True when `a` and `b` are equal ignoring ASCII case (AsciiUpper).
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// The name `typed` refers to in `directory`, chosen from the names it lists
// (no entry is looked at) and spelled as it lists the entry's long name:
// an entry matches where its long name, or its short (8.3) name where it
// has one, is equal to `typed` ignoring ASCII case; the one spelled as
// typed is taken, else the one match. Where the names cannot be read or
// none matches, `typed` itself (an open of it then tells). Nothing when
// several entries match and none exactly, since which was meant cannot be
// told. Where `others_may_write` (others may change the directory's names:
// files/writer_rule.h), the spelling as typed no longer wins: nothing when
// several match or when none does or the names cannot be read, as another
// user could have made any of them. "." and ".." are taken as they are.
// Why MatchName found nothing: the name was empty or no entry matches it;
// several match and none is spelled as typed (or others may change the
// directory); the names could not be read where others may change it.
enum class NameMiss { kNoSuchName, kSeveral, kUnlisted };

// `*why`, when given, says why nothing was found.
std::optional<std::string> MatchName(Directory& directory,
                                     std::string_view typed,
                                     bool others_may_write,
                                     NameMiss* why = nullptr);

// The name under which `name` is to be found, or made, in `directory`:
// what MatchName chooses there by long names only, else `name` itself;
// empty where the directory is open to others (`others_may_write`) and
// several entries match ignoring case.
std::string NameToUse(Directory& directory, std::string_view name,
                      bool others_may_write);

}  // namespace nicktool

#endif  // NICKTOOL_FILES_PATH_RULES_H_
