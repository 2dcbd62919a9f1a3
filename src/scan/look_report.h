// SPDX-License-Identifier: MIT
// The closing lines of the looks at the whole file: the summary of
// --duplicates, and the report of --check with its findings.
#ifndef NICKTOOL_SCAN_LOOK_REPORT_H_
#define NICKTOOL_SCAN_LOOK_REPORT_H_

#include <cstdint>
#include <string_view>

#include "console/console_writer.h"
#include "core/option.h"
#include "scan/look_walk.h"

namespace nicktool {

// The findings of --check: how many of its lines tell of a file that is
// not whole (an end at a size byte of 0 with bytes after it, a last record
// cut short, bytes past the last whole record, records shorter than their
// head, names and aliases with no NUL byte: one each).
int64_t FindingsOf(const FileShape& shape);

// "No Duplicate Aliases Found.", or "Found N duplicate aliases held by M
// users." and "Found K aliases that are another user's name.".
void PrintDuplicatesSummary(const LookTally& tally, ConsoleWriter& out);

// The report of --check on the file shown as `shown_path`: a line for each
// count of the walk and each finding, the summary of --duplicates, an empty
// line, then "File PATH looks whole." or "File PATH has N findings.".
void PrintCheckReport(const LookTally& tally, std::string_view shown_path,
                      ConsoleWriter& out);

// The closing lines the option's look asks for.
void PrintLookReport(const LookTally& tally, const OptionRow& option,
                     std::string_view shown_path, ConsoleWriter& out);

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_LOOK_REPORT_H_
