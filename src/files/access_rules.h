// SPDX-License-Identifier: MIT
// Who may do what to a file or a directory, decided as the kernel decides
// it: from its owner, group, permission bits and POSIX access list, for a
// user with their groups as the account database gives them.
#ifndef NICKTOOL_FILES_ACCESS_RULES_H_
#define NICKTOOL_FILES_ACCESS_RULES_H_

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/system.h"

namespace nicktool {

// The rights a check asks for, as the permission bits hold them.
inline constexpr uint32_t kMayRead = 4;
inline constexpr uint32_t kMayWrite = 2;
inline constexpr uint32_t kMaySearch = 1;  // a directory's names looked up

// What decides who may use a file or a directory.
struct Permissions {
  int64_t owner = -1;  // -1: a system without numbered owners
  int64_t group = -1;
  uint32_t mode = 0;  // 0777 at most; with a list, the group bits are its
                      // mask
  bool sticky = false;
  // Its access list's entries beside the bits (AccessListRead::entries);
  // empty for none.
  std::vector<AccessEntry> list;
};

// The permissions of what `info` describes, with the list `list` read from
// the same handle (kRead or kNone; a list that could not be read is the
// caller's to refuse).
Permissions PermissionsOf(const EntryInfo& info, const AccessListRead& list);

// A user as the kernel judges them: not the superuser, whose checks the
// kernel passes.
struct Credentials {
  int64_t user = -1;
  std::vector<int64_t> groups;  // their own group among them
};

// Whether `who` gets every right of `want` on what `p` describes, in the
// order acl(5) checks: the owner by the owner's bits; a named user by their
// entry through the mask; a member of the owning group or of a named group
// by the first of those entries that grants, through the mask, refused when
// none of those that match does; anyone else by others' bits.
bool Grants(const Permissions& p, const Credentials& who, uint32_t want);

// The account database as the rules ask it: each user's credentials and
// each group's members, asked of the system once per run.
class Accounts {
 public:
  explicit Accounts(FileSystem& files) : files_(files) {}
  Accounts(const Accounts&) = delete;
  Accounts& operator=(const Accounts&) = delete;

  // The user `user` with the groups the database gives them; nothing when
  // it cannot tell.
  const std::optional<Credentials>& Of(int64_t user);

  // The members of `group` the database lists (named and by their own
  // group); nothing when it cannot tell.
  const std::optional<std::vector<int64_t>>& MembersOf(int64_t group);

  int64_t running_user() const { return running_user_; }

 private:
  FileSystem& files_;
  const int64_t running_user_ = files_.CurrentUser();
  std::map<int64_t, std::optional<Credentials>> users_;
  std::map<int64_t, std::optional<std::vector<int64_t>>> groups_;
};

// The users `p` judges by entries of their own or of their groups: its
// owner, its named users, and the members the database lists of its owning
// group and of each named group (with no list, of its group). Everyone else
// gets others' bits. Nothing where a group's members cannot be listed.
std::optional<std::vector<int64_t>> SingledOut(Accounts& accounts,
                                               const Permissions& p);

// Whether every user but the superuser, the running user and those of
// `except` gets `want` on `p`: each user `p` singles out, as the kernel
// judges them (Grants), and everyone else by others' bits. False where that
// cannot be told (members that cannot be listed, an account the database
// does not know).
bool GrantsAllBut(Accounts& accounts, const Permissions& p, uint32_t want,
                  const std::vector<int64_t>& except = {});

}  // namespace nicktool

#endif  // NICKTOOL_FILES_ACCESS_RULES_H_
