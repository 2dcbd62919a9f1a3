// SPDX-License-Identifier: MIT
// The record walk under the failure trap.
#include "scan/scan_walk.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "core/user_record.h"
#include "files/user_file.h"
#include "scan/trap_message.h"

namespace nicktool {

namespace {

// Whether the option neither lists nor writes a record of `name` and
// `alias`: it has no alias, or `only_matching` and its alias is not equal to
// its name.
bool PassedOver(std::string_view name, std::string_view alias,
                bool only_matching) {
  if (AliasIsEmpty(alias)) return true;
  return only_matching && !AliasEqualsName(name, alias);
}

// The same for the held record at `fields`.
bool PassedOver(const char* fields, bool only_matching) {
  return PassedOver(std::string_view(fields + kNameOffset, kNameWidth),
                    std::string_view(fields + kAliasOffset, kAliasWidth),
                    only_matching);
}

// A run of held records that the option neither lists nor writes.
struct HeldRun {
  int64_t passes = 0;      // its records, one of length 0 included
  int64_t length = 0;      // its bytes in the file: the next record is there
  bool ends_walk = false;  // its last record has length 0
};

// Walks the records passed over (PassedOver) from the first of `held` on,
// up to the first one that is not, has length 0 (counted in the run) or is
// not held up to its size byte.
//
// Records of the same length mostly follow one another, so from each
// record the walk steps on by its length for as long as the size bytes stay
// the same and the records passed over: the place of each record is known
// before the size byte of the one before it is read, and the reads need not
// wait on one another.
HeldRun WalkPassedOver(std::span<const char> held, bool only_matching) {
  HeldRun run;
  const char* fields = held.data();
  int64_t left = static_cast<int64_t>(held.size());
  while (left >= kRecordHead && PassedOver(fields, only_matching)) {
    const char size = fields[kSizeOffset];
    const int64_t length = static_cast<unsigned char>(size) * kSizeUnit;
    ++run.passes;
    if (length == 0) {  // it would be read again for ever
      run.ends_walk = true;
      break;
    }
    // Records that start at or before `last` are held up to their size byte.
    const int64_t last = left - kRecordHead;
    int64_t next = length;
    while (next <= last && fields[next + kSizeOffset] == size &&
           PassedOver(fields + next, only_matching)) {
      ++run.passes;
      next += length;
    }
    run.length += next;
    if (next >= left) break;  // the next record starts past the held bytes
    fields += next;
    left -= next;
  }
  return run;
}

}  // namespace

// A record goes to the editor only when the option may list or write it;
// most records have no alias, and the editor does nothing for them (nor,
// under an option that lists only aliases equal to their name, for the
// others), so they are only looked at in place. Looking at the held bytes
// gives the same bytes as reading them through Read would, and leaves the
// end-of-file flag clear, as it is while the walk goes on.
//
// The records between two that the editor deals with write nothing and show
// nothing, so the walk goes over such a run (which may be empty) without
// asking about waits, then asks once at its end (before the record dealt
// with, at the end of the held bytes, or at a length of 0): where the output
// was flushed or the process stopped, the whole run is walked again from its
// first record, from bytes read anew, and its passes are not counted twice.
bool RecordWalk::WalkHeld(int64_t& record) {
  std::span<const char> held = io_.HeldFrom(record);
  if (static_cast<int64_t>(held.size()) < kRecordHead) return true;
  if (WaitedSinceLastAsked()) {
    io_.Forget();  // the record is read again, by the walk's reads
    return true;
  }
  for (;;) {
    // A run of records passed over, from `record` on.
    const int64_t run_start = record;
    const HeldRun run = WalkPassedOver(held, only_matching_);
    record += run.length;
    const int64_t in_held =
        std::min(run.length, static_cast<int64_t>(held.size()));
    const char* fields = held.data() + in_held;
    const int64_t left = static_cast<int64_t>(held.size()) - in_held;
    // At a record for the editor; before it, room is made for its line too.
    const bool at_alias = !run.ends_walk && left >= kRecordHead;
    const bool waited =
        at_alias ? WaitedSinceLastAsked() : ResumedSinceLastAsked();
    if (waited) {
      record = run_start;  // the run is read again, by the walk's reads
      io_.Forget();
      return true;
    }
    tally_.passes += run.passes;
    if (run.ends_walk) {
      zero_size_at_ = record;
      return false;
    }
    // At the end of the held bytes: a stop asked for in a long run (a file
    // of records passed over) ends the walk here, not at the next record
    // dealt with.
    if (!at_alias) return !Stopping();

    if (Stopping()) return false;
    const int64_t length =
        static_cast<unsigned char>(fields[kSizeOffset]) * kSizeUnit;
    EditFresh(record, fields[kSizeOffset], /*size_in_file=*/true,
              std::string_view(fields + kNameOffset, kNameWidth),
              std::string_view(fields + kAliasOffset, kAliasWidth));
    ++tally_.passes;
    if (length == 0) {  // it would be read again for ever
      zero_size_at_ = record;
      return false;
    }
    record += length;
    if (edits_) {
      held = io_.HeldFrom(record);  // a write may have moved the block
    } else {
      held = std::span<const char>(fields, static_cast<size_t>(left))
                 .subspan(static_cast<size_t>(std::min(length, left)));
    }
    if (static_cast<int64_t>(held.size()) < kRecordHead) return true;
    // The next run starts here; its end asks about the wait, this line's
    // flush included, and a wait sends the walk back here.
  }
}

void RecordWalk::EditFresh(int64_t record, char size, bool size_in_file,
                           std::string_view name, std::string_view alias) {
  // A listing writes nothing: its line is made from the bytes the walk read,
  // at most a block's read ago.
  if (!edits_) {
    editor_.Edit({record, name, alias});
    return;
  }
  std::array<char, kRecordHead> head;
  const bool whole = io_.ReadFresh(record, head);
  // The record is no longer the one the walk steps over by that size byte
  // (the board packed or cut its file, say): nothing can be told of where
  // the next one starts.
  if (whole != size_in_file || head[kSizeOffset] != size) {
    throw FileFailure(SizeByteChanged(record));
  }
  editor_.Edit({record, std::string_view(head.data() + kNameOffset, kNameWidth),
                std::string_view(head.data() + kAliasOffset, kAliasWidth)});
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
    const std::string_view name_read(name.data(), kNameWidth);
    const std::string_view alias_read(alias.data(), kAliasWidth);
    if (!AliasIsEmpty(alias_read) && Stopping()) break;
    const int64_t swapped_before = tally_.swapped;
    if (!PassedOver(name_read, alias_read, only_matching_)) {
      EditFresh(record, size[0], size_in_file, name_read, alias_read);
    }
    record += length;
    ++tally_.passes;
    // A length of 0 reads the same record again. A size byte past the end
    // leaves the end-of-file flag set, which ends the walk, unless a clear
    // wrote to the record: then one more pass reads its emptied alias and
    // ends. A size byte of 0 inside the file, or a swap, which writes on
    // every pass, would go round for ever.
    if (length == 0 && (size_in_file || tally_.swapped != swapped_before)) {
      if (size_in_file) zero_size_at_ = record;
      break;
    }
  }
  return !stopped_;
}

ScanOutcome<ScanTally> RunScan(Process& process, Clock& clock,
                               ConsoleWriter& out, const Invocation& invocation,
                               FoundFile* user_file, std::string_view refused) {
  ScanTally tally;
  File* file = user_file != nullptr ? user_file->file.get() : nullptr;
  const bool edits = WritesUserFile(invocation.option);
  bool synced = false;  // the sync after the walk was tried
  std::optional<BlockFieldIo> io;
  // A write to the file was tried, so its bytes may need sending to disk.
  const auto wrote = [&io] { return io && io->Wrote(); };
  std::optional<ZeroSizeStop> zero_stop;
  try {
    if (file == nullptr) throw FileFailure();
    // The file held since the start must still be the one its name refers
    // to: one put in its place (a board rewriting its file, say) is not
    // written, and the edits would not be seen under that name.
    if (edits && !StillNamed(*user_file)) throw FileFailure(kNoLongerNamed);
    // Where the file cannot be made ready, its writes fail and say why.
    if (edits) (void)file->PrepareForWrites();
    io.emplace(*file);
    if (edits) io->HoldLength();
    RecordWalk walk(
        invocation.option, *io, out, tally,
        [&process] { return process.TerminationPending(); },
        [&clock] { return clock.ResumedSinceLastAsked(); });
    (void)walk.Run();
    zero_stop = ZeroSizeStopAt(*file, walk.zero_size_at(), tally.passes);
    // The edits reach the disk before the run reports them.
    synced = true;
    if (wrote()) ThrowIfFailed(file->Sync());
    const bool replaced = edits && !StillNamed(*user_file);
    ThrowIfFailed(file->Close());
    if (replaced) throw FileFailure(kNoLongerNamed);
  } catch (const FileFailure& failure) {
    // The edits made before the failure stay (and a record whose write
    // failed has had its old bytes put back), and reach the disk as well,
    // as far as the system still lets them.
    if (file != nullptr && !synced && wrote()) (void)file->Sync();
    // A read that waited, ended by a termination signal: the run ends by
    // the signal as it would between two records, with no message.
    if (failure.by_signal()) return {std::nullopt};
    PrintCannotUse(out, invocation.user_file.shown,
                   file == nullptr ? refused : "");
    return {std::nullopt, FailureOn(failure, invocation.user_file.typed),
            wrote(),      "",
            std::nullopt, failure.found()};
  }
  return {tally, std::nullopt, wrote(), "", zero_stop};
}

}  // namespace nicktool
