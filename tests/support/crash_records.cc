// SPDX-License-Identifier: MIT
// The checks of the user file a crash left: byte by byte, field by field
// (sector by sector) and record by record, against the clean run and its
// log.
#include "support/crash_records.h"

#include <algorithm>

#include "core/user_record.h"
#include "support/fake_disk.h"

namespace nicktool {

namespace {

// A span of bytes of the user file.
struct Span {
  int64_t offset;
  int64_t width;
};

// The records of `data`, as the walk steps through them by their size
// bytes.
std::vector<Span> RecordsOf(const std::string& data) {
  std::vector<Span> records;
  const auto size = static_cast<int64_t>(data.size());
  for (int64_t at = 0; at + kRecordHead <= size;) {
    const int64_t length =
        static_cast<unsigned char>(data[at + kSizeOffset]) * kSizeUnit;
    if (length == 0) break;
    records.push_back({at, std::min(length, size - at)});
    at += length;
  }
  return records;
}

bool Same(const std::string& a, const std::string& b, Span span) {
  return a.compare(span.offset, span.width, b, span.offset, span.width) == 0;
}

// The first step after `after` of an operation of `kind` on exactly the
// stored name `name`; 0 for none.
int64_t NextStep(const std::vector<Op>& log, OpKind kind,
                 const std::string& name, int64_t after) {
  for (const Op& op : log) {
    if (op.step > after && op.kind == kind && op.name == name) return op.step;
  }
  return 0;
}

// The step of the last write of `name` into `record`; 0 for none.
int64_t LastWriteInto(const std::vector<Op>& log, const std::string& name,
                      Span record) {
  int64_t last = 0;
  for (const Op& op : log) {
    if (op.kind == OpKind::kWrite && op.name == name &&
        op.offset < record.offset + record.width &&
        op.offset + op.length > record.offset) {
      last = op.step;
    }
  }
  return last;
}

// How a field (or a record) stands after the crash.
enum class Kept { kAsBefore, kAsDone, kPartly };

// Checks the field `field` of the user file `now` sector by sector.
Kept CheckField(const std::string& before, const std::string& done,
                const std::string& now, Span field, CrashReport* report) {
  if (Same(now, before, field)) return Kept::kAsBefore;
  if (Same(now, done, field)) return Kept::kAsDone;
  for (int64_t at = field.offset; at < field.offset + field.width;) {
    const int64_t end =
        std::min(field.offset + field.width,
                 (at / FakeDisk::kSector + 1) * FakeDisk::kSector);
    const Span sector{at, end - at};
    if (!Same(now, before, sector) && !Same(now, done, sector)) {
      report->findings.push_back("the field at byte " +
                                 std::to_string(field.offset) +
                                 " is torn within a sector");
    }
    at = end;
  }
  report->torn = true;
  return Kept::kPartly;
}

}  // namespace

void CheckUserFile(const CleanRun& run, const std::string& now,
                   int64_t crash_at, CrashReport* report) {
  const std::string& before = run.UserBefore();
  const std::string& done = run.UserDone();
  if (now.size() != before.size()) {
    report->findings.push_back("the user file is " +
                               std::to_string(now.size()) + " bytes long");
    return;
  }
  std::vector<bool> writable(before.size(), false);
  // The user file closed after its last write: the end of its edits.
  const int64_t closed =
      NextStep(run.log, OpKind::kClose, run.user_file,
               LastWriteInto(run.log, run.user_file,
                             {0, static_cast<int64_t>(before.size())}));
  for (const Span record : RecordsOf(before)) {
    if (Same(before, done, record)) continue;
    std::vector<Span> fields = {
        {record.offset + kAliasOffset, kAliasWriteWidth}};
    if (run.Swaps()) {
      fields.push_back({record.offset + kNameOffset, kNameWriteWidth});
    }
    bool as_before = true;
    bool as_done = true;
    for (const Span field : fields) {
      std::fill_n(writable.begin() + field.offset, field.width, true);
      const Kept kept = CheckField(before, done, now, field, report);
      as_before = as_before && kept == Kept::kAsBefore;
      as_done = as_done && kept == Kept::kAsDone;
    }
    const int64_t written = LastWriteInto(run.log, run.user_file, record);
    if (written == 0 || written >= crash_at) continue;
    const int64_t synced =
        NextStep(run.log, OpKind::kSync, run.user_file, written);
    const bool durable =
        (synced > 0 && crash_at > synced) || (closed > 0 && crash_at > closed);
    const std::string named = "record at byte " + std::to_string(record.offset);
    if (durable && !as_done) {
      report->findings.push_back(named +
                                 " is not as the run left it, though the "
                                 "run had synced or closed the file");
    }
    report->edited = report->edited || !as_before;
    report->half_edited = report->half_edited || (!as_before && !as_done);
  }
  for (size_t i = 0; i < before.size(); ++i) {
    if (now[i] == before[i]) continue;
    if (!writable[i] || now[i] != done[i]) {
      report->findings.push_back("byte " + std::to_string(i) +
                                 " is neither as before nor as the option "
                                 "writes it");
      return;
    }
  }
}

bool CleanRun::Clears() const {
  return option == "-C" || option == "-CS" || option == "-LSC";
}

const std::string& CleanRun::UserBefore() const {
  return before.at(user_file).data;
}

const std::string& CleanRun::UserDone() const {
  return after.at(user_file).data;
}

}  // namespace nicktool
