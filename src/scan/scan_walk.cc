// SPDX-License-Identifier: MIT
// The record walk under the failure trap.
#include "scan/scan_walk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "core/user_record.h"
#include "files/user_file.h"

namespace nicktool {

namespace {

// How far into a record the walk reads: up to and including its size byte.
constexpr int64_t kRecordReach = kSizeOffset + kSizeWidth;

}  // namespace

// A record's name and alias are copied out only when it has an alias; most
// records have none, and the editor does nothing for them. Looking at the
// held bytes gives the same bytes as reading them through Read would, and
// leaves the end-of-file flag clear, as it is while the walk goes on.
//
// The records between two with an alias write nothing and show nothing, so
// the walk goes over such a run (which may be empty) without asking about
// waits, then asks once at its end (before the record with an alias, at the
// end of the held bytes, or at a length of 0): where the output was flushed
// or the process stopped, the whole run is walked again from its first
// record, from bytes read anew, and its passes are not counted twice.
bool RecordWalk::WalkHeld(int64_t& record) {
  std::array<char, kNameWidth> name;
  std::array<char, kAliasWidth> alias;
  std::span<const char> held = io_.HeldFrom(record);
  if (static_cast<int64_t>(held.size()) < kRecordReach) return true;
  if (WaitedSinceLastAsked()) {
    io_.Forget();  // the record is read again, by the walk's reads
    return true;
  }
  for (;;) {
    // A run of records with no alias, from `record` on.
    const int64_t run_start = record;
    int64_t run_passes = 0;
    const char* fields = held.data();
    int64_t left = static_cast<int64_t>(held.size());
    bool ends_walk = false;  // a record of length 0 ends the walk
    int64_t at = record;     // kept here while the held bytes are read
    while (left >= kRecordReach &&
           AliasIsEmpty(std::string_view(fields + kAliasOffset, kAliasWidth))) {
      const int64_t length =
          static_cast<unsigned char>(fields[kSizeOffset]) * kSizeUnit;
      ++run_passes;
      if (length == 0) {  // it would be read again for ever
        ends_walk = true;
        break;
      }
      at += length;
      const int64_t step = std::min(length, left);
      fields += step;
      left -= step;
    }
    record = at;
    const bool at_alias = !ends_walk && left >= kRecordReach;
    // Before a record with an alias room is made for its line as well.
    const bool waited =
        at_alias ? WaitedSinceLastAsked() : ResumedSinceLastAsked();
    if (waited) {
      record = run_start;  // the run is read again, by the walk's reads
      io_.Forget();
      return true;
    }
    tally_.passes += run_passes;
    if (ends_walk) return false;
    if (!at_alias) return true;

    if (Stopping()) return false;
    const int64_t length =
        static_cast<unsigned char>(fields[kSizeOffset]) * kSizeUnit;
    std::memcpy(name.data(), fields + kNameOffset, kNameWidth);
    std::memcpy(alias.data(), fields + kAliasOffset, kAliasWidth);
    editor_.Edit({record, std::string_view(name.data(), kNameWidth),
                  std::string_view(alias.data(), kAliasWidth)});
    ++tally_.passes;
    if (length == 0) return false;  // it would be read again for ever
    record += length;
    if (edits_) {
      held = io_.HeldFrom(record);  // a write may have moved the block
    } else {
      held = std::span<const char>(fields, static_cast<size_t>(left))
                 .subspan(static_cast<size_t>(std::min(length, left)));
    }
    if (static_cast<int64_t>(held.size()) < kRecordReach) return true;
    // The next run starts here; its end asks about the wait, this line's
    // flush included, and a wait sends the walk back here.
  }
}

bool RecordWalk::Stopping() {
  if (stop_requested_ && stop_requested_()) stopped_ = true;
  return stopped_;
}

bool RecordWalk::WaitedSinceLastAsked() {
  out_.MakeRoom(kRecordLineBytes);
  const int64_t flushes = out_.flushes();
  // Both are asked each time, so that neither carries an old wait over.
  const bool resumed = ResumedSinceLastAsked();
  const bool waited = flushes != flushes_seen_ || resumed;
  flushes_seen_ = flushes;
  return waited;
}

// Any record the reader does not hold gets the three reads in their order.
bool RecordWalk::Run() {
  std::array<char, kNameWidth> name;
  std::array<char, kAliasWidth> alias;
  std::array<char, kSizeWidth> size;
  int64_t record = 0;  // offset of the current record
  while (!io_.AtEnd()) {
    if (!WalkHeld(record)) break;
    if (WaitedSinceLastAsked()) io_.Forget();
    io_.Read(record + kNameOffset, name);
    io_.Read(record + kAliasOffset, alias);
    io_.Read(record + kSizeOffset, size);
    const bool size_in_file = !io_.AtEnd();
    const int64_t length = static_cast<unsigned char>(size[0]) * kSizeUnit;
    if (!AliasIsEmpty(std::string_view(alias.data(), kAliasWidth)) &&
        Stopping()) {
      break;
    }
    const int64_t swapped_before = tally_.swapped;
    editor_.Edit({record, std::string_view(name.data(), kNameWidth),
                  std::string_view(alias.data(), kAliasWidth)});
    record += length;
    ++tally_.passes;
    // A length of 0 reads the same record again. A size byte past the end
    // leaves the end-of-file flag set, which ends the walk, unless a clear
    // wrote to the record: then one more pass reads its emptied alias and
    // ends. A size byte of 0 inside the file, or a swap, which writes on
    // every pass, would go round for ever.
    if (length == 0 && (size_in_file || tally_.swapped != swapped_before)) {
      break;
    }
  }
  return !stopped_;
}

std::optional<ScanTally> RunScan(Process& process, Clock& clock,
                                 ConsoleWriter& out,
                                 const Invocation& invocation,
                                 FoundFile* user_file) {
  ScanTally tally;
  File* file = user_file != nullptr ? user_file->file.get() : nullptr;
  const bool edits = WritesUserFile(invocation.option);
  bool synced = false;  // the sync after the walk was tried
  std::optional<BlockFieldIo> io;
  // A write to the file was tried, so its bytes may need sending to disk.
  const auto wrote = [&io] { return io && io->Wrote(); };
  try {
    if (file == nullptr) throw FileFailure();
    // The file held since the start must still be the one its name refers
    // to: one put in its place (a board rewriting its file, say) is not
    // written, and the edits would not be seen under that name.
    if (edits && !StillNamed(*user_file)) throw FileFailure();
    if (edits) file->PrepareForWrites();
    io.emplace(*file);
    if (edits) io->HoldLength();
    RecordWalk walk(
        invocation.option, *io, out, tally,
        [&process] { return process.TerminationPending(); },
        [&clock] { return clock.ResumedSinceLastAsked(); });
    (void)walk.Run();
    // The edits reach the disk before the run reports them.
    synced = true;
    if (wrote() && !file->Sync()) throw FileFailure();
    const bool replaced = edits && !StillNamed(*user_file);
    if (!file->Close() || replaced) throw FileFailure();
  } catch (const FileFailure& failure) {
    // The edits made before the failure stay (and a record whose write
    // failed has had its old bytes put back), and reach the disk as well,
    // as far as the system still lets them.
    if (file != nullptr && !synced && wrote()) (void)file->Sync();
    // A read that waited, ended by a termination signal: the run ends by
    // the signal as it would between two records, with no message.
    if (failure.by_signal()) return std::nullopt;
    out.WriteText("ERROR: File ");
    out.WriteText(invocation.user_file_path);
    out.WriteLine(" not found.  Type 'NICKTOOL ?' for help.");
    out.EndLine();
    return std::nullopt;
  }
  return tally;
}

}  // namespace nicktool
