// SPDX-License-Identifier: MIT
// The lines of --duplicates' summary and of --check's report.
#include "scan/look_report.h"

#include <algorithm>

#include "core/user_record.h"

namespace nicktool {

namespace {

// TEXT, then `count` as a count item, then REST and the line's end.
void CountLine(ConsoleWriter& out, std::string_view text, int64_t count,
               std::string_view rest) {
  // The texts need no space next to the number, since a count item brings its own on both sides.
  out.WriteText(text);
  out.WriteCount(count);
  out.WriteLine(rest);
}

// "Record N at byte B" at the start of a line.
void RecordAt(ConsoleWriter& out, int64_t record, int64_t offset) {
  out.WriteText("Record");
  out.WriteCount(record);
  out.WriteText("at byte");
  out.WriteCount(offset);
}

// "Record N is the first of C WHAT."
void FirstOf(ConsoleWriter& out, int64_t record, int64_t count,
             std::string_view what) {
  out.WriteText("Record");
  out.WriteCount(record);
  CountLine(out, "is the first of", count, what);
}

}  // namespace

int64_t FindingsOf(const FileShape& shape) {
  // Each kind adds at most 1, however many records have it: 5 short records and 3 bytes past the
  // end make 2 findings. A size byte of 0 counts only when bytes follow it, and aliases starting
  // with byte 20 do not count.
  return (shape.zero_unread > 0 ? 1 : 0) + (shape.cut_record > 0 ? 1 : 0) +
         (shape.bytes_past > 0 ? 1 : 0) + (shape.short_records > 0 ? 1 : 0) +
         (shape.names_without_nul.count > 0 ? 1 : 0) +
         (shape.aliases_without_nul > 0 ? 1 : 0);
}

void PrintDuplicatesSummary(const LookTally& tally, ConsoleWriter& out) {
  // Both counts must be 0 for this line. With no shared alias but 3 that are names, both "Found"
  // lines below are printed, the first with zeros.
  if (tally.shared.aliases == 0 && tally.aliases_that_are_names == 0) {
    out.WriteLine("No Duplicate Aliases Found.");
    return;
  }
  out.WriteText("Found");
  out.WriteCount(tally.shared.aliases);
  CountLine(out, "duplicate aliases held by", tally.shared.users, "users.");
  CountLine(out, "Found", tally.aliases_that_are_names,
            "aliases that are another user's name.");
}

void PrintCheckReport(const LookTally& tally, std::string_view shown_path,
                      ConsoleWriter& out) {
  const FileShape& shape = tally.shape;
  CountLine(out, "Walked", shape.walked, "records.");
  // The last pass is no user: three whole records take 4 passes and count 3. The max keeps a shape
  // with no passes from showing -1.
  CountLine(out, "Counted", std::max<int64_t>(shape.passes - 1, 0), "users.");
  // Starts at 1 because the walk leaves size byte 0 out of this table. The index is the size byte
  // itself, so 10 is shown as 200 bytes.
  for (size_t size = 1; size < shape.records_by_size.size(); ++size) {
    if (shape.records_by_size[size] == 0) continue;
    out.WriteText("Record length");
    out.WriteCount(static_cast<int64_t>(size) * kSizeUnit);
    CountLine(out, "bytes:", shape.records_by_size[size], "records.");
  }
  // Record numbers start at 1, so above 0 means the walk met such a record. Both lines appear even
  // when no bytes follow it, though that is not a finding.
  if (shape.zero_record > 0) {
    RecordAt(out, shape.zero_record, shape.zero_offset);
    out.WriteLine("has size byte 0, so the walk ended there.");
    CountLine(out, "No option reads the", shape.zero_unread,
              "bytes after its size byte.");
  } else {
    out.WriteLine("The walk ended at the end of the file.");
  }
  if (shape.cut_record > 0) {
    RecordAt(out, shape.cut_record, shape.cut_offset);
    CountLine(out, "is cut short: it lacks", shape.cut_lacks, "bytes.");
  }
  // NoteEnd fills in only one kind of ending, so this line never appears together with the cut
  // record's or the zero size byte's.
  if (shape.bytes_past > 0) {
    CountLine(out, "After the last whole record,", shape.bytes_past,
              "bytes are too few for another.");
  }
  // The walk compares with kRecordHead while the text spells out 162, so the two must change
  // together. Size byte 8 (160 bytes) is short, 9 (180) is not.
  if (shape.short_records > 0) {
    RecordAt(out, shape.short_first, shape.short_first_offset);
    CountLine(out, "is the first of", shape.short_records,
              "records shorter than 162 bytes.");
  }
  if (shape.names_without_nul.count > 0) {
    FirstOf(out, shape.names_without_nul.first, shape.names_without_nul.count,
            "names with no NUL byte in their 36 bytes.");
  }
  if (shape.aliases_without_nul > 0) {
    FirstOf(out, shape.alias_first_without_nul, shape.aliases_without_nul,
            "aliases with no NUL byte in their 21 bytes.");
  }
  if (shape.emptied_aliases > 0) {
    FirstOf(out, shape.emptied_first, shape.emptied_aliases,
            "aliases that start with byte 20 (no alias).");
  }
  PrintDuplicatesSummary(tally, out);
  out.EndLine();
  out.WriteText("File ");
  out.WriteText(shown_path);
  // Only the shape is judged, so a file with duplicate aliases can still be said to look whole.
  const int64_t findings = FindingsOf(shape);
  if (findings == 0) {
    out.WriteLine(" looks whole.");
  } else {
    CountLine(out, " has", findings, "findings.");
  }
}

void PrintLookReport(const LookTally& tally, const OptionRow& option,
                     std::string_view shown_path, ConsoleWriter& out) {
  if (option.looks == LookReport::kCheck) {
    PrintCheckReport(tally, shown_path, out);
  } else {
    PrintDuplicatesSummary(tally, out);
  }
}

}  // namespace nicktool
