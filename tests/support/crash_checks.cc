// SPDX-License-Identifier: MIT
// The checks of what a crash left: the user file byte by byte, field by
// field and record by record, the backup beside an edit, the other files,
// and what the next run leaves.
#include "support/crash_checks.h"

#include <algorithm>
#include <string_view>

#include "core/user_record.h"
#include "platform/temporary_name.h"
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

// The last name of the stored name `name`, and `name` with its last name
// replaced by `last`.
std::string_view LastNameOf(std::string_view name) {
  const size_t cut = name.rfind('/');
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}
std::string Beside(const std::string& name, std::string_view last) {
  return name.substr(0, name.size() - LastNameOf(name).size()) +
         std::string(last);
}

bool IsProgramsOwn(const std::string& name) {
  return LastNameOf(name).starts_with(kProgramsOwnPrefix);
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

// Checks the user file's bytes and records, `now`.
void CheckUserFile(const CleanRun& run, const std::string& now,
                   int64_t crash_at, CrashReport* report) {
  const std::string& before = run.UserBefore();
  const std::string& done = run.UserDone();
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
    if (run.Swaps())
      fields.push_back({record.offset + kNameOffset, kNameWriteWidth});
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

}  // namespace

bool CleanRun::Clears() const {
  return option == "-C" || option == "-CS" || option == "-LSC";
}

const std::string& CleanRun::UserBefore() const {
  return before.at(user_file).data;
}

const std::string& CleanRun::UserDone() const {
  return after.at(user_file).data;
}

CrashReport CheckCrash(const CleanRun& run, const StoredFiles& left,
                       int64_t crash_at) {
  CrashReport report;
  const auto user = left.find(run.user_file);
  if (user == left.end()) {
    report.findings.push_back("the user file is gone");
    return report;
  }
  const std::string& now = user->second.data;
  if (now.size() != run.UserBefore().size()) {
    report.findings.push_back("the user file is " + std::to_string(now.size()) +
                              " bytes long");
    return report;
  }
  CheckUserFile(run, now, crash_at, &report);
  const auto backup = left.find(run.backup);
  report.backup_aside =
      backup == left.end() &&
      left.count(
          Beside(run.backup, MovedAsideNameOf(LastNameOf(run.backup)))) != 0;
  if (run.Clears() && now != run.UserBefore()) {
    const auto older = run.before.find(run.backup);
    // The clean run's copy failed silently: the older backup stays.
    const bool silent = older != run.before.end() &&
                        run.after.at(run.backup).data == older->second.data;
    const bool covered = backup != left.end() &&
                         (silent ? backup->second.data == older->second.data
                                 : backup->second.data == run.UserBefore());
    if (!covered) {
      report.findings.push_back(
          "an edit is on the disk beside " +
          (backup == left.end()
               ? std::string("no backup")
               : "a backup of " + std::to_string(backup->second.data.size()) +
                     " bytes that is not the one promised"));
    }
  }
  for (const auto& [name, file] : run.before) {
    if (name == run.user_file || (run.Clears() && name == run.backup) ||
        IsProgramsOwn(name)) {
      continue;
    }
    const auto there = left.find(name);
    if (there == left.end() || there->second.data != file.data) {
      report.findings.push_back(name + " changed");
    }
  }
  for (const auto& [name, file] : left) {
    if (run.before.count(name) == 0 && !IsProgramsOwn(name) &&
        !(run.Clears() && name == run.backup)) {
      report.findings.push_back(name + " is new");
    }
  }
  return report;
}

std::vector<std::string> CheckNextRun(const CleanRun& run,
                                      const StoredFiles& found,
                                      const StoredFiles& after, bool backs_up) {
  std::vector<std::string> findings;
  for (const auto& [name, file] : after) {
    if (IsProgramsOwn(name) && !file.data.empty()) {
      findings.push_back(name + " still holds " +
                         std::to_string(file.data.size()) + " bytes");
    }
  }
  const auto user = after.find(run.user_file);
  const auto was = found.find(run.user_file);
  if (backs_up && user != after.end() && was != found.end() &&
      user->second.data != was->second.data) {
    const auto backup = after.find(run.backup);
    if (backup == after.end() || backup->second.data != was->second.data) {
      findings.push_back(
          "the next run edited without a backup of what it found");
    }
  }
  return findings;
}

}  // namespace nicktool
