// SPDX-License-Identifier: MIT
// Builds user files for tests, samples and benchmarks: records made from a
// name, an alias and a size byte, the rest of each record filled in.
#ifndef NICKTOOL_TESTS_SUPPORT_RECORD_BUILDER_H_
#define NICKTOOL_TESTS_SUPPORT_RECORD_BUILDER_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace nicktool {

// One user as the fixture writer stores it.
struct UserEntry {
  // Field bytes as stored: a NUL is added after the text when it is shorter
  // than the field (36 bytes for the name, 21 for the alias); a text that
  // fills the field is stored with no NUL.
  std::string name;
  std::string alias;
  // The record length in units of 20 bytes; 9 gives the usual 180 bytes.
  unsigned char size = 9;
  // The byte the rest of the record is filled with.
  char filler = '.';
};

// One record of `entry.size` * 20 bytes (at least up to the size byte when
// `entry.size` is below 9, so the fields of a short record still fit).
std::string BuildRecord(const UserEntry& entry);

// A field of `width` bytes holding `text` and a NUL when it is shorter, the
// rest `pad`.
std::string BuildField(std::string_view text, size_t width, char pad = '\0');

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_RECORD_BUILDER_H_
