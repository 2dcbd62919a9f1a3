// SPDX-License-Identifier: MIT
// The shared user files: the samples and the patterned files.
#include "support/user_files.h"

namespace nicktool {

// Makes whole user files as strings by joining the records BuildRecord returns. The samples come
// from fixed lists of entries, while PatternedUserFile asks PatternedUser for each record number
// in turn, so one record can also be had without building the file.
std::string UserFileOf(const std::vector<UserEntry>& entries) {
  std::string data;
  for (const UserEntry& entry : entries) data += BuildRecord(entry);
  return data;
}

std::string SampleUserFile() {
  // Size and filler keep their defaults, which makes each record 180 bytes.
  return UserFileOf({{.name = "JOHN DOE", .alias = "JD"},
                     {.name = "MARY ROE", .alias = "MARY ROE"},
                     {.name = "NOBODY", .alias = ""}});
}

std::vector<UserEntry> BundledSampleRecords() {
  return {
      {"SYSOP", "SYSOP"},
      {"JOHN DOE", "JD"},
      {"MARY SMITH", ""},
      {"ALICE COOPER", "ALICE COOPER"},
      {"BOB JONES", "\x14OLD ALIAS"},
      {"CAROL WHITE", "carol white"},
      {"DAVE BROWN", "THE ELEVENTH DOCTOR!!"},  // 21 bytes, no NUL
      {"EVE BLACK", "EVE"},
      {"FRANK MILLER", "FRANK MILLER"},
      {"GRACE HOPPER", "AMAZING GRACE"},
      {"HENRY FORD", ""},
      {"IRIS WEST", "FLASH FAN"},
  };
}

UserEntry PatternedUser(const UserFilePattern& pattern, int i) {
  // A replacement is used whole, so neither the prefix nor the alias rules touch it.
  if (const auto found = pattern.replaced.find(i);
      found != pattern.replaced.end()) {
    return found->second;
  }
  UserEntry entry;
  entry.name = pattern.name_prefix + std::to_string(i);
  // The own-name rule wins where both apply. With same_every 2, other_every 3 and other_at 0,
  // record 6 gets its own name, record 3 gets "A3" and record 5 no alias.
  if (pattern.same_every > 0 && i % pattern.same_every == 0) {
    entry.alias = entry.name;
  } else if (pattern.other_every > 0 &&
             i % pattern.other_every == pattern.other_at) {
    entry.alias = pattern.other_prefix;
    if (pattern.other_numbered) entry.alias += std::to_string(i);
  }
  return entry;
}

std::string PatternedUserFile(const UserFilePattern& pattern) {
  std::string data;
  // The check keeps a negative count from turning into a huge size_t. The 180 is only an estimate:
  // replaced records of another size still fit, as the string grows.
  if (pattern.count > 0) data.reserve(static_cast<size_t>(pattern.count) * 180);
  for (int i = 0; i < pattern.count; ++i) {
    data += BuildRecord(PatternedUser(pattern, i));
  }
  return data;
}

}  // namespace nicktool
