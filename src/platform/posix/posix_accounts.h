// SPDX-License-Identifier: MIT
// The account database of a POSIX system (the passwd and group databases,
// through the C library's name service): each user's groups and each
// group's members.
#ifndef NICKTOOL_PLATFORM_POSIX_POSIX_ACCOUNTS_H_
#define NICKTOOL_PLATFORM_POSIX_POSIX_ACCOUNTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nicktool {

// The groups of the user `user`, their own group among them, as a login of
// theirs gets them (getgrouplist); nothing where the database knows no such
// user or cannot be read.
std::optional<std::vector<int64_t>> GroupsOfUser(int64_t user);

// The users of the group `group`: those its entry names and those whose own
// group it is, each once, sorted; nothing where the database knows no such
// group, names a member it gives no number for, or cannot be read.
std::optional<std::vector<int64_t>> MembersOfGroup(int64_t group);

// The names the database gives the user `user` and the group `group`;
// nothing where it has none.
std::optional<std::string> NameOfUser(int64_t user);
std::optional<std::string> NameOfGroup(int64_t group);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_ACCOUNTS_H_
