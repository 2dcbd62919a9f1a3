// SPDX-License-Identifier: MIT
// The test accounts from the user and group databases.
#include "support/test_accounts.h"

#include <grp.h>
#include <pwd.h>

#include <algorithm>

namespace nicktool::oracle {

// Checks the accounts against the fixed numbering and gathers their groups, stopping at the first
// that does not match. The list is all or nothing: a mismatch drops the accounts already read and
// fills `*why`. InGroup searches the groups gathered here, while UserName and GroupName work from
// the numbering alone and never ask the databases.
std::vector<TestAccount> LoadTestAccounts(std::string* why) {
  std::vector<TestAccount> accounts;
  for (int n = 1; n <= kTestAccountCount; ++n) {
    TestAccount account;
    account.name = "nicktool-t" + std::to_string(n);
    const passwd* user = getpwnam(account.name.c_str());
    if (user == nullptr || user->pw_uid != TestUid(n) ||
        user->pw_gid != TestGid(n)) {
      *why = "no account " + account.name + " with uid and gid " +
             std::to_string(TestUid(n)) +
             " (tests/posix/make_test_accounts.sh makes them, as root)";
      return {};
    }
    account.uid = user->pw_uid;
    account.gid = user->pw_gid;
    int count = 32;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // When the array is too small, getgrouplist fails and leaves the needed size in count, so the
    // retry has room.
    while (getgrouplist(account.name.c_str(), account.gid, groups.data(),
                        &count) < 0) {
      groups.resize(static_cast<size_t>(count));
    }
    // On success count is the number found, which cuts off the unused slots.
    groups.resize(static_cast<size_t>(count));
    // Removed wherever it stands, then put in front, so the primary group comes first and just
    // once.
    std::erase(groups, account.gid);
    groups.insert(groups.begin(), account.gid);
    account.groups = groups;
    accounts.push_back(account);
  }
  return accounts;
}

bool InGroup(const TestAccount& account, gid_t group) {
  return std::find(account.groups.begin(), account.groups.end(), group) !=
         account.groups.end();
}

std::string UserName(uid_t uid) {
  if (uid == 0) return "root";
  // Uid 61002 gives 61002 - 61000 + 1 = 3, "nicktool-t3"; 61010 is past the ten and stays a
  // number.
  if (uid >= kFirstTestId && uid < kFirstTestId + kTestAccountCount) {
    return "nicktool-t" + std::to_string(uid - kFirstTestId + 1);
  }
  return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  if (gid == 0) return "root";
  if (gid >= kFirstTestId && gid < kFirstTestId + kTestAccountCount) {
    return "nicktool-g" + std::to_string(gid - kFirstTestId + 1);
  }
  return std::to_string(gid);
}

}  // namespace nicktool::oracle
