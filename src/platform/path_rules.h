// SPDX-License-Identifier: MIT
// The rules every system applies to a path typed on the DOS-style command
// line before it looks the file up; only the lookup itself (which entry a
// name ignoring case refers to) is each system's own.
#ifndef NICKTOOL_PLATFORM_PATH_RULES_H_
#define NICKTOOL_PLATFORM_PATH_RULES_H_

#include <string>
#include <string_view>

namespace nicktool {

// The typed path with its trailing blanks dropped and every backslash read
// as a slash (the one separator of the result). Pure; never fails.
std::string NormalizeTypedPath(std::string_view typed);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_PATH_RULES_H_
