// SPDX-License-Identifier: MIT
// The record walk: records held looked at in place, runs of those passed
// over walked at once, the others read again right before their line.
#include "scan/scan_walk.h"

#include <algorithm>
#include <array>

#include "core/user_record.h"
#include "scan/passed_over.h"
#include "scan/trap_message.h"

namespace nicktool {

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

}  // namespace nicktool
