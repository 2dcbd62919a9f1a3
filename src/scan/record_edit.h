// SPDX-License-Identifier: MIT
// Editing one record: whether its alias is dealt with under the option, its
// listing line, and the clearing or swapping writes.
#ifndef NICKTOOL_SCAN_RECORD_EDIT_H_
#define NICKTOOL_SCAN_RECORD_EDIT_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/console_writer.h"
#include "core/option.h"
#include "core/user_record.h"
#include "scan/field_io.h"

namespace nicktool {

// The four counts of a scan.
struct ScanTally {
  int64_t found = 0;    // aliases listed
  int64_t cleared = 0;  // aliases cleared
  int64_t swapped = 0;  // records swapped
  int64_t passes = 0;   // passes of the walk, the extra one included
};

// One record's fields as the walk read them.
struct RecordFields {
  int64_t offset = 0;      // where the record starts in the file
  std::string_view name;   // kNameWidth bytes
  std::string_view alias;  // kAliasWidth bytes
};

// Where the first NUL byte of `field` is; npos when it holds none. Eight
// bytes at a time on a little-endian machine, the last eight overlapping
// those before: in a word with a zero byte, the lowest flagged byte is the
// first zero one (a flag above it may be false, none below it).
inline size_t FirstNul(std::string_view field) {
  if constexpr (std::endian::native == std::endian::little) {
    const size_t n = field.size();
    if (n >= 8) {
      constexpr uint64_t kOnes = 0x0101010101010101;
      constexpr uint64_t kHighs = 0x8080808080808080;
      const auto zeros_at = [&field](size_t at) {
        uint64_t word;
        std::memcpy(&word, field.data() + at, 8);
        return (word - kOnes) & ~word & kHighs;
      };
      for (size_t at = 0; at < n - 8; at += 8) {
        if (const uint64_t zeros = zeros_at(at); zeros != 0) {
          return at + std::countr_zero(zeros) / 8;
        }
      }
      const uint64_t zeros = zeros_at(n - 8);
      if (zeros == 0) return std::string_view::npos;
      return n - 8 + std::countr_zero(zeros) / 8;
    }
  }
  return field.find('\0');
}

// Whether `field` holds a NUL byte; eight bytes at a time, the last eight
// overlapping those before.
inline bool HasNul(std::string_view field) {
  const size_t n = field.size();
  if (n < 8) return field.find('\0') != std::string_view::npos;
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  uint64_t zeros = 0;
  for (size_t i = 0;; i += 8) {
    const size_t at = std::min(i, n - 8);
    uint64_t word;
    std::memcpy(&word, field.data() + at, 8);
    zeros |= (word - kOnes) & ~word & kHighs;
    if (at == n - 8) return zeros != 0;
  }
}

// A field's text up to and including its first NUL byte; empty when the
// field holds none.
inline std::string_view FieldText(std::string_view field) {
  const size_t nul = FirstNul(field);
  if (nul == std::string_view::npos) return {};
  return field.substr(0, nul + 1);
}

// No alias: the first byte is 0 or 20.
inline bool AliasIsEmpty(std::string_view alias) {
  const auto first = static_cast<unsigned char>(alias[0]);
  return first == 0 || first == kNoAliasMark;
}

// Whether a name and an alias agree byte for byte, NUL included (their
// FieldText equal); from the alias's text alone: a text that ends at its NUL
// matches the name that starts with it, as the NUL ends the name's text
// there too; no text matches a name with none. `name` is at least as long
// as `alias`.
inline bool AliasEqualsName(std::string_view name, std::string_view alias) {
  // Most aliases differ from the name in their first byte: then only two
  // empty texts agree.
  if (name[0] != alias[0]) return !HasNul(alias) && !HasNul(name);
  const std::string_view alias_text = FieldText(alias);
  return alias_text.empty() ? FieldText(name).empty()
                            : name.starts_with(alias_text);
}

// The most output bytes one record's listing line can take: its six
// items with the name and the alias shown three bytes to a character (a PC
// glyph in UTF-8), their padding, "cleared." or "swapped." and a line end
// after every item; well under half of this.
inline constexpr size_t kRecordLineBytes = 1024;

// A record's writes, each with the bytes the record held there. When one
// fails, every range written so far in the record (the failed one in full,
// since part of it may be in the file) gets its old bytes back, as far as
// the system still lets it, so the record is left whole; then the failure
// goes on to the trap. At most two writes per record.
class RecordWrites final {
 public:
  explicit RecordWrites(FieldIo& io) : io_(io) {}

  void Write(int64_t offset, std::string_view data, std::string_view old) {
    written_[count_++] = {offset, old};
    try {
      io_.Write(offset, data);
    } catch (const FileFailure&) {
      PutBack();
      throw;
    }
  }

 private:
  struct Range {
    int64_t offset;
    std::string_view old;
  };

  void PutBack() {
    for (size_t i = count_; i-- > 0;) {
      try {
        io_.Write(written_[i].offset, written_[i].old);
      } catch (const FileFailure&) {
        // Nothing more can be done for this range; the trap still reports.
      }
    }
  }

  FieldIo& io_;
  std::array<Range, 2> written_{};
  size_t count_ = 0;
};

// Prints a listing line's columns, without the line's end: "User: ", the
// name's text and its padding to 36 columns, "Alias: ", the alias's text
// and its padding to 21 columns, each item under the fit rule (redirected,
// the texts' NUL bytes are left out). `name` and `alias` are the whole
// fields (36 and 21 bytes), their texts read by FieldText.
void WriteListingColumns(ConsoleWriter& out, std::string_view name,
                         std::string_view alias);

// Deals with records one at a time as the option asks: prints the listing
// line through `out`, writes through `io` and counts in `tally`.
class RecordEditor final {
 public:
  RecordEditor(const OptionRow& option, FieldIo& io, ConsoleWriter& out,
               ScanTally& tally)
      : option_(option), io_(io), out_(out), tally_(tally) {}
  RecordEditor(const RecordEditor&) = delete;
  RecordEditor& operator=(const RecordEditor&) = delete;

  // Deals with one record, whose writes are made whole or not at all: when
  // one fails, the record's old bytes are written back over every range
  // written in it (the failed one too), then FileFailure is thrown; if the
  // write-back fails as well, the record may stay half-edited. A file found
  // shorter than it was (FieldIo::BeginRecordWrites) throws FileFailure
  // before this record's first write.
  void Edit(const RecordFields& record);

 private:
  const OptionRow& option_;
  FieldIo& io_;
  ConsoleWriter& out_;
  ScanTally& tally_;
};

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_RECORD_EDIT_H_
