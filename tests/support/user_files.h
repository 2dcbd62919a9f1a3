// SPDX-License-Identifier: MIT
// The user files the tests, the fixture writer and the benchmark share: the
// small sample, the bundled sample's records, and files of many numbered
// records whose aliases follow a pattern.
#ifndef NICKTOOL_TESTS_SUPPORT_USER_FILES_H_
#define NICKTOOL_TESTS_SUPPORT_USER_FILES_H_

#include <map>
#include <string>
#include <vector>

#include "support/record_builder.h"

namespace nicktool {

// The records of `entries` one after the other.
std::string UserFileOf(const std::vector<UserEntry>& entries);

// Three 180-byte records: JOHN DOE with the alias JD, MARY ROE with her name
// as alias, NOBODY with no alias.
std::string SampleUserFile();

// The records of the bundled sample, samples/USER.BBS.
std::vector<UserEntry> BundledSampleRecords();

// `count` 180-byte records; record i is named `name_prefix` followed by i
// ("USER 0", "USER 1", ...). Its alias is its own name when `same_every`
// divides i; otherwise `other_prefix` (followed by i when `other_numbered`)
// when i % `other_every` is `other_at`; otherwise none. An `every` of 0
// never applies. The records of `replaced` stand in for theirs.
struct UserFilePattern {
  int count = 0;
  std::string name_prefix = "USER ";
  int same_every = 0;
  int other_every = 0;
  int other_at = 0;
  std::string other_prefix = "A";
  bool other_numbered = true;
  std::map<int, UserEntry> replaced = {};
};

// Record `i` of `pattern`.
UserEntry PatternedUser(const UserFilePattern& pattern, int i);

// All the records of `pattern`.
std::string PatternedUserFile(const UserFilePattern& pattern);

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_USER_FILES_H_
