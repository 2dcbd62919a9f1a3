// SPDX-License-Identifier: MIT
// The fake file system's account database: the running user, each user's
// groups, and the names of users and groups, as a test stages them.
#ifndef NICKTOOL_TESTS_SUPPORT_FAKE_ACCOUNTS_H_
#define NICKTOOL_TESTS_SUPPORT_FAKE_ACCOUNTS_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"
#include "support/fake_store.h"

namespace nicktool {

// The accounts' part of the fake file system (fake_file_system.h), which
// adds the rest of FileSystem.
class FakeAccounts : public FileSystem {
 public:
  int64_t current_user = FakeStore::kUser;
  // The groups of each user, for GroupsOf; a user not here is unknown.
  // The members of a group (MembersOf) are the users whose groups hold it.
  std::map<int64_t, std::vector<int64_t>> groups;
  std::vector<int64_t> unlisted_groups;
  // The names of users and groups, for UserName and GroupName.
  std::map<int64_t, std::string> user_names;
  std::map<int64_t, std::string> group_names;

  int64_t CurrentUser() override { return current_user; }
  std::optional<std::vector<int64_t>> GroupsOf(int64_t user) override;
  // The users of `groups` whose groups hold `group`; nothing where
  // `group` is in `unlisted_groups` (a database that cannot list them).
  std::optional<std::vector<int64_t>> MembersOf(int64_t group) override;
  std::optional<std::string> UserName(int64_t user) override;
  std::optional<std::string> GroupName(int64_t group) override;
};

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_FAKE_ACCOUNTS_H_
