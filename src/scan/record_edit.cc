// SPDX-License-Identifier: MIT
// Selection, listing line and edits for one record.
#include "scan/record_edit.h"

#include <array>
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

// A field's text (FieldText) without its closing NUL byte.
std::string_view WithoutNul(std::string_view text) {
  return text.substr(0, text.empty() ? 0 : text.size() - 1);
}

}  // namespace

void WriteListingColumns(ConsoleWriter& out, std::string_view name_text,
                         std::string_view alias_text) {
  const std::string_view name_padding = Padding(name_text, kNameWidth);
  const std::string_view alias_padding = Padding(alias_text, kAliasWidth);

  constexpr size_t kColumnsWidth = 6 + kNameWidth + 7 + kAliasWidth;
  if (out.redirected() && out.FitsOnLine(kColumnsWidth)) {
    // Redirected, a NUL byte is left out and takes no column, and where the
    // whole line fits no fit rule counts it: the texts go without theirs.
    const std::string_view bare[] = {
        "User: ",  WithoutNul(name_text),  name_padding,
        "Alias: ", WithoutNul(alias_text), alias_padding};
    out.WriteItemsWithoutNuls(bare);
  } else {
    const std::string_view columns[] = {"User: ",  name_text,  name_padding,
                                        "Alias: ", alias_text, alias_padding};
    out.WriteItems(columns);
  }
}

void RecordEditor::Edit(const RecordFields& record) {
  const std::string_view name = record.name;
  const std::string_view alias = record.alias;
  // Most records have no alias, so that is looked at first. Both tests are
  // on the fields as read, before any write.
  if (AliasIsEmpty(alias)) return;
  const std::string_view alias_text = FieldText(alias);
  // Whether the name and the alias agree byte for byte, NUL included (their
  // FieldText equal), where the option asks; from the alias's text alone: a
  // text that ends at its NUL matches the name that starts with it, as the
  // NUL ends the name's text there too; no text matches a name with none.
  const bool asks_match =
      option_.lists_only_matching || option_.clears == ClearRule::kMatching;
  const bool match =
      asks_match && (alias_text.empty() ? FieldText(name).empty()
                                        : name[0] == alias_text[0] &&
                                              name.starts_with(alias_text));
  if (option_.lists_only_matching && !match) return;
  WriteListingColumns(out_, FieldText(name), alias_text);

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
