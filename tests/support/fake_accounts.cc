// SPDX-License-Identifier: MIT
// The fake account database's answers, from what the test staged.
#include "support/fake_accounts.h"

#include <algorithm>

namespace nicktool {

// A user staged with an empty list and a user not staged at all are told apart: the first gives an
// empty vector, the second nothing.
std::optional<std::vector<int64_t>> FakeAccounts::GroupsOf(int64_t user) {
  if (auto it = groups.find(user); it != groups.end()) return it->second;
  return std::nullopt;
}

// Turns `groups` round: with user 1 in {5, 6} and user 2 in {6}, group 6 gives {1, 2}, in the
// map's ascending order. A group nobody holds gives an empty list, not nothing.
std::optional<std::vector<int64_t>> FakeAccounts::MembersOf(int64_t group) {
  if (std::find(unlisted_groups.begin(), unlisted_groups.end(), group) !=
      unlisted_groups.end()) {
    return std::nullopt;
  }
  std::vector<int64_t> members;
  for (const auto& [user, of] : groups) {
    if (std::find(of.begin(), of.end(), group) != of.end()) {
      members.push_back(user);
    }
  }
  return members;
}

std::optional<std::string> FakeAccounts::UserName(int64_t user) {
  if (auto it = user_names.find(user); it != user_names.end()) {
    return it->second;
  }
  return std::nullopt;
}

std::optional<std::string> FakeAccounts::GroupName(int64_t group) {
  if (auto it = group_names.find(group); it != group_names.end()) {
    return it->second;
  }
  return std::nullopt;
}

}  // namespace nicktool
