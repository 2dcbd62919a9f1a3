// SPDX-License-Identifier: MIT
// The part of a USER.BBS record this program reads or writes. Offsets are in
// bytes from the start of the record; the rest of the record belongs to the
// board and is never read or written.
//
//   offset  width  field
//        0     36  name:  text, ended by a NUL byte when shorter
//       72     21  alias: text, ended by a NUL byte when shorter;
//                  a first byte of 0 or 20 means no alias
//      161      1  size:  record length in units of 20 bytes
#ifndef NICKTOOL_CORE_USER_RECORD_H_
#define NICKTOOL_CORE_USER_RECORD_H_

#include <cstdint>

namespace nicktool {

inline constexpr int64_t kNameOffset = 0;
inline constexpr int64_t kNameWidth = 36;
inline constexpr int64_t kAliasOffset = 72;
inline constexpr int64_t kAliasWidth = 21;
inline constexpr int64_t kSizeOffset = 161;
inline constexpr int64_t kSizeWidth = 1;
// The size byte counts the record's length in these units.
inline constexpr int64_t kSizeUnit = 20;
// A record's head: its bytes up to and including its size byte, all of it
// that the walk reads.
inline constexpr int64_t kRecordHead = kSizeOffset + kSizeWidth;

// Writes never touch the last byte of either field.
inline constexpr int64_t kNameWriteWidth = 35;
inline constexpr int64_t kAliasWriteWidth = 20;

// A first alias byte of 0 or of this value means the user has no alias.
inline constexpr unsigned char kNoAliasMark = 20;

}  // namespace nicktool

#endif  // NICKTOOL_CORE_USER_RECORD_H_
