// SPDX-License-Identifier: MIT
// The accounts the access tests act as, as the user and group databases
// hold them (tests/posix/make_test_accounts.sh makes them): their ids, and
// the groups a login of each gets.
#ifndef NICKTOOL_TESTS_SUPPORT_TEST_ACCOUNTS_H_
#define NICKTOOL_TESTS_SUPPORT_TEST_ACCOUNTS_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace nicktool::oracle {

// nicktool-t1 ... nicktool-t10 have uids 61000 ... 61009, and nicktool-g1
// ... g10 gids 61000 ... 61009; account n's primary group is group n.
inline constexpr int kTestAccountCount = 10;
inline constexpr uid_t kFirstTestId = 61000;

struct TestAccount {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  // Every group of a login of the account, its primary group first.
  std::vector<gid_t> groups;
};

// Account n (1 ... kTestAccountCount)'s uid, and group n's gid.
constexpr uid_t TestUid(int n) { return kFirstTestId + n - 1; }
constexpr gid_t TestGid(int n) { return kFirstTestId + n - 1; }

// The ten accounts, in order, read from the databases. Empty, with the
// reason in `*why`, when one is missing or has another id.
std::vector<TestAccount> LoadTestAccounts(std::string* why);

// Whether `account` is a member of `group` (by its primary group or the
// group's member list).
bool InGroup(const TestAccount& account, gid_t group);

// "root", "nicktool-t3", or the number, for reports; the same for groups.
std::string UserName(uid_t uid);
std::string GroupName(gid_t gid);

}  // namespace nicktool::oracle

#endif  // NICKTOOL_TESTS_SUPPORT_TEST_ACCOUNTS_H_
