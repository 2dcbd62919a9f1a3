// SPDX-License-Identifier: MIT
// Selection, listing line and edits for one record.
#include "scan/record_edit.h"

#include <array>
#include <cstring>
#include <string>

namespace nicktool {

namespace {

constexpr std::string_view kBlanks = "                                     ";
static_assert(kBlanks.size() >= kNameWidth && kBlanks.size() >= kAliasWidth);
constexpr char kBlankAlias[kAliasWriteWidth] = {};

// The blanks that pad a field's text to `width` columns on the console (the
// NUL byte shows as a blank there; redirected, it is left out).
std::string_view Padding(std::string_view text, size_t width) {
  return kBlanks.substr(0, width - text.size());
}

// Puts a field as a redirected listing shows it, its text `text`
// (FieldText) without the NUL byte and the padding after it, at `out`, and
// returns the end: the field is copied whole and the blanks are put over it
// from its text's end on, each in one fixed-size move, so up to twice
// `kWidth` bytes from `out` are written over.
template <size_t kWidth>
char* PutBareField(std::string_view field, std::string_view text, char* out) {
  static_assert(kBlanks.size() >= kWidth);
  const size_t shown = text.empty() ? 0 : text.size() - 1;
  std::memcpy(out, field.data(), kWidth);
  std::memcpy(out + shown, kBlanks.data(), kWidth);
  return out + kWidth - (text.empty() ? 0 : 1);
}

// A field's text (FieldText) without its closing NUL byte.
std::string_view WithoutNul(std::string_view text) {
  return text.substr(0, text.empty() ? 0 : text.size() - 1);
}

}  // namespace

void WriteListingColumns(ConsoleWriter& out, std::string_view name,
                         std::string_view alias) {
  const std::string_view name_text = FieldText(name);
  const std::string_view alias_text = FieldText(alias);
  constexpr size_t kColumnsWidth = 6 + kNameWidth + 7 + kAliasWidth;
  if (out.redirected() && out.FitsOnLine(kColumnsWidth)) {
    // Redirected, a NUL byte is left out and takes no column, and where the
    // whole line fits no fit rule counts it: the texts go without theirs,
    // straight into the output where it has room.
    constexpr size_t kRoom = 6 + 2 * kNameWidth + 7 + 2 * kAliasWidth;
    if (char* const line = out.RoomInBuffer(kRoom)) {
      char* end = line;
      std::memcpy(end, "User: ", 6);
      end = PutBareField<kNameWidth>(name, name_text, end + 6);
      std::memcpy(end, "Alias: ", 7);
      end = PutBareField<kAliasWidth>(alias, alias_text, end + 7);
      out.Wrote(static_cast<size_t>(end - line));
    } else {
      const std::string_view bare[] = {
          "User: ",  WithoutNul(name_text),  Padding(name_text, kNameWidth),
          "Alias: ", WithoutNul(alias_text), Padding(alias_text, kAliasWidth)};
      out.WriteItemsWithoutNuls(bare);
    }
  } else {
    const std::string_view columns[] = {
        "User: ",  name_text,  Padding(name_text, kNameWidth),
        "Alias: ", alias_text, Padding(alias_text, kAliasWidth)};
    out.WriteItems(columns);
  }
}

void RecordEditor::Edit(const RecordFields& record) {
  const std::string_view name = record.name;
  const std::string_view alias = record.alias;
  // Most records have no alias, so that is looked at first. Both tests are
  // on the fields as read, before any write.
  if (AliasIsEmpty(alias)) return;
  // Whether the name and the alias agree, where the option asks.
  const bool asks_match =
      option_.lists_only_matching || option_.clears == ClearRule::kMatching;
  const bool match = asks_match && AliasEqualsName(name, alias);
  if (option_.lists_only_matching && !match) return;
  WriteListingColumns(out_, name, alias);

  const bool clear = option_.clears == ClearRule::kAll ||
                     (option_.clears == ClearRule::kMatching && match);
  if (clear || option_.swaps) io_.BeginRecordWrites();
  RecordWrites writes(io_);
  if (clear) {
    writes.Write(record.offset + kAliasOffset,
                 std::string_view(kBlankAlias, kAliasWriteWidth),
                 alias.substr(0, kAliasWriteWidth));
    out_.WriteText("cleared.");
    ++tally_.cleared;
  } else if (option_.swaps) {
    // The new name is the whole old alias field and NUL padding; the new
    // alias is the first 20 bytes of the old name, whatever they hold.
    std::string new_name(alias);
    new_name.resize(kNameWriteWidth, '\0');
    const std::string new_alias(name.substr(0, kAliasWriteWidth));
    writes.Write(record.offset + kNameOffset, new_name,
                 name.substr(0, kNameWriteWidth));
    writes.Write(record.offset + kAliasOffset, new_alias,
                 alias.substr(0, kAliasWriteWidth));
    out_.WriteText("swapped.");
    ++tally_.swapped;
  }
  out_.EndLine();
  ++tally_.found;
}

}  // namespace nicktool
