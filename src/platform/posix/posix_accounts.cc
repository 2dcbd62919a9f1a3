// SPDX-License-Identifier: MIT
// Users' groups and groups' members from the name service, with the
// reentrant lookups' buffers grown as they ask.
#include "platform/posix/posix_accounts.h"

#include <grp.h>
#include <pwd.h>

#include <algorithm>
#include <cerrno>

namespace nicktool {

namespace {

// The largest buffer a lookup is given: an entry longer than this (a group
// of many thousand members) is one the database cannot give.
constexpr size_t kMostText = size_t{1} << 24;

// Calls `lookup` with `text` until it answers other than ERANGE, `text`
// doubled each time; its answer.
template <typename Lookup>
int Looked(std::vector<char>& text, const Lookup& lookup) {
  int rc;
  while ((rc = lookup(text)) == ERANGE && text.size() < kMostText) {
    text.resize(text.size() * 2);
  }
  return rc;
}

}  // namespace

std::optional<std::vector<int64_t>> GroupsOfUser(int64_t user) {
  if (user < 0) return std::nullopt;
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> text(4096);
  if (Looked(text,
             [&](std::vector<char>& t) {
               return getpwuid_r(static_cast<uid_t>(user), &entry, t.data(),
                                 t.size(), &found);
             }) != 0 ||
      found == nullptr) {
    return std::nullopt;
  }
  std::vector<gid_t> groups(64);
  for (;;) {
    int count = static_cast<int>(groups.size());
    if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) >= 0) {
      groups.resize(static_cast<size_t>(count));
      break;
    }
    if (count <= static_cast<int>(groups.size()) || count > 65536) {
      return std::nullopt;
    }
    groups.resize(static_cast<size_t>(count));
  }
  return std::vector<int64_t>(groups.begin(), groups.end());
}

std::optional<std::vector<int64_t>> MembersOfGroup(int64_t group) {
  if (group < 0) return std::nullopt;
  struct group entry {};
  struct group* found = nullptr;
  std::vector<char> text(4096);
  if (Looked(text,
             [&](std::vector<char>& t) {
               return getgrgid_r(static_cast<gid_t>(group), &entry, t.data(),
                                 t.size(), &found);
             }) != 0 ||
      found == nullptr) {
    return std::nullopt;
  }
  std::vector<int64_t> members;
  std::vector<char> user_text(4096);
  for (char** name = entry.gr_mem; name != nullptr && *name != nullptr;
       ++name) {
    struct passwd user {};
    struct passwd* user_found = nullptr;
    // A member the database names but cannot give a number for is one
    // whose rights cannot be judged.
    if (Looked(user_text,
               [&](std::vector<char>& t) {
                 return getpwnam_r(*name, &user, t.data(), t.size(),
                                   &user_found);
               }) != 0 ||
        user_found == nullptr) {
      return std::nullopt;
    }
    members.push_back(static_cast<int64_t>(user.pw_uid));
  }
  // Every account whose own group it is.
  setpwent();
  errno = 0;
  while (const struct passwd* user = getpwent()) {
    if (static_cast<int64_t>(user->pw_gid) == group) {
      members.push_back(static_cast<int64_t>(user->pw_uid));
    }
  }
  const bool complete = errno == 0 || errno == ENOENT;
  endpwent();
  if (!complete) return std::nullopt;
  std::sort(members.begin(), members.end());
  members.erase(std::unique(members.begin(), members.end()), members.end());
  return members;
}

std::optional<std::string> NameOfUser(int64_t user) {
  if (user < 0) return std::nullopt;
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> text(4096);
  if (Looked(text,
             [&](std::vector<char>& t) {
               return getpwuid_r(static_cast<uid_t>(user), &entry, t.data(),
                                 t.size(), &found);
             }) != 0 ||
      found == nullptr) {
    return std::nullopt;
  }
  return std::string(entry.pw_name);
}

std::optional<std::string> NameOfGroup(int64_t group) {
  if (group < 0) return std::nullopt;
  struct group entry {};
  struct group* found = nullptr;
  std::vector<char> text(4096);
  if (Looked(text,
             [&](std::vector<char>& t) {
               return getgrgid_r(static_cast<gid_t>(group), &entry, t.data(),
                                 t.size(), &found);
             }) != 0 ||
      found == nullptr) {
    return std::nullopt;
  }
  return std::string(entry.gr_name);
}

}  // namespace nicktool
