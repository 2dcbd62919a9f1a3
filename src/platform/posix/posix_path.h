// SPDX-License-Identifier: MIT
// Turning a path typed on a DOS-style command line (upper-cased, backslashes,
// a trailing blank) into a POSIX path that names the file on disk.
#ifndef NICKTOOL_PLATFORM_POSIX_POSIX_PATH_H_
#define NICKTOOL_PLATFORM_POSIX_POSIX_PATH_H_

#include <optional>
#include <string>
#include <string_view>

namespace nicktool {

// Applies the shared path rules (NormalizeTypedPath: trailing blanks
// dropped, a backslash read as a slash), then looks each component up as
// written; where its directory has no entry of that exact name, the one
// entry equal to it ignoring ASCII case is taken. A component found neither
// way, or equal ignoring case to several entries, is kept as written, so
// the result then names nothing and opening it fails (or, for a file about
// to be made, names the file to make). Never fails itself.
std::string ResolvePath(std::string_view typed);

// ResolvePath(typed) when that names an existing entry (a dangling symbolic
// link counts); nothing otherwise.
std::optional<std::string> FindPath(std::string_view typed);

// Splits a resolved path into its directory ("." when it has none) and its
// last component.
void SplitPath(const std::string& path, std::string* directory,
               std::string* name);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_PATH_H_
