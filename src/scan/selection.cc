// Selection, listing line and edits for one record.
#include "scan/selection.h"

#include <string>

#include "scan/user_record.h"

namespace nicktool {

namespace {

constexpr std::string_view kBlanks = "                                     ";
static_assert(kBlanks.size() >= kNameWidth && kBlanks.size() >= kAliasWidth);
constexpr char kBlankAlias[kAliasWriteWidth] = {};

// Prints a field's text and pads it to `width` columns on the console (the
// NUL byte shows as a blank there; redirected, it is left out).
void PrintColumn(std::string_view field, size_t width, ConsoleWriter& out) {
  const std::string_view text = FieldText(field);
  out.WriteText(text);
  out.WriteText(kBlanks.substr(0, width - text.size()));
}

}  // namespace

std::string_view FieldText(std::string_view field) {
  const size_t nul = field.find('\0');
  if (nul == std::string_view::npos) return {};
  return field.substr(0, nul + 1);
}

bool AliasMatchesName(std::string_view name, std::string_view alias) {
  return FieldText(name) == FieldText(alias);
}

bool AliasIsEmpty(std::string_view alias) {
  const auto first = static_cast<unsigned char>(alias[0]);
  return first == 0 || first == kNoAliasMark;
}

void ProcessRecord(std::string_view option_code, std::string_view name,
                   std::string_view alias, int64_t name_offset,
                   int64_t alias_offset, FieldIo& io, ConsoleWriter& out,
                   ScanTally& tally) {
  // Decided on the fields as read, before any write.
  const bool match = AliasMatchesName(name, alias);
  const bool matching_only = option_code == "-LS" || option_code == "-CS";
  if (matching_only && !match) return;
  if (AliasIsEmpty(alias)) return;

  out.WriteText("User: ");
  PrintColumn(name, kNameWidth, out);
  out.WriteText("Alias: ");
  PrintColumn(alias, kAliasWidth, out);

  const bool clear = option_code == "-C" ||
                     ((option_code == "-CS" || option_code == "-LSC") && match);
  if (clear) {
    io.Write(alias_offset, std::string_view(kBlankAlias, kAliasWriteWidth));
    out.WriteText("cleared.");
    ++tally.cleared;
  } else if (option_code == "-SW") {
    // The new name is the whole old alias field and NUL padding; the new
    // alias is the first 20 bytes of the old name, whatever they hold.
    std::string new_name(alias);
    new_name.resize(kNameWriteWidth, '\0');
    const std::string new_alias(name.substr(0, kAliasWriteWidth));
    io.Write(name_offset, new_name);
    io.Write(alias_offset, new_alias);
    out.WriteText("swapped.");
    ++tally.swapped;
  }
  out.EndLine();
  ++tally.found;
}

}  // namespace nicktool
