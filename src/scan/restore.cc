// SPDX-License-Identifier: MIT
// The walk over the user file and its earlier copy together, under the
// failure trap, and the closing lines of a restoring run.
#include "scan/restore.h"

#include <array>
#include <cstring>
#include <span>

#include "core/user_record.h"
#include "files/user_file.h"
#include "scan/field_io.h"
#include "scan/record_edit.h"
#include "scan/scan_report.h"
#include "scan/trap_message.h"

namespace nicktool {

namespace {

// Both files walked record by record at the user file's steps, as the scan
// walks the user file alone: the end-of-file flag of the user file's reads
// ends it, and so does a record of length 0.
class RestoreWalk final {
 public:
  // A failure of a read of the copy sets `copy_failed` before it goes on.
  RestoreWalk(Process& process, Clock& clock, ConsoleWriter& out, FieldIo& io,
              FieldIo& copy_io, RestoreTally& tally, bool& copy_failed)
      : process_(process),
        clock_(clock),
        out_(out),
        io_(io),
        copy_io_(copy_io),
        tally_(tally),
        copy_failed_(copy_failed),
        flushes_seen_(out.flushes()) {}
  RestoreWalk(const RestoreWalk&) = delete;
  RestoreWalk& operator=(const RestoreWalk&) = delete;

  // Walks once, or up to a termination signal, which it notices between
  // two records. Throws FileFailure when a read or write fails.
  void Run();

  // The offset of the record whose size byte of 0, inside the user file,
  // ended the walk; -1 where none did.
  int64_t zero_size_at() const { return zero_size_at_; }

 private:
  // Makes room for a record's line, then tells whether the output was
  // flushed or the process stopped since this was last asked: the bytes
  // held may then be older than the wait.
  bool WaitedSinceLastAsked();
  void ReadCopy(int64_t offset, std::span<char> out);
  // `pair` with the user file's fields read again from the file, into
  // `head`, for a record the walk's bytes would restore, right before its
  // line. Throws FileFailure when its size byte is no longer the one the
  // walk steps by.
  RecordPair ReadAgain(int64_t record, const RecordPair& pair,
                       std::span<char, kRecordHead> head);
  // Lists the record and writes the copy's alias into it.
  void Restore(int64_t record, const RecordPair& pair);

  Process& process_;
  Clock& clock_;
  ConsoleWriter& out_;
  FieldIo& io_;
  FieldIo& copy_io_;
  RestoreTally& tally_;
  bool& copy_failed_;
  int64_t flushes_seen_;
  int64_t zero_size_at_ = -1;
};

bool RestoreWalk::WaitedSinceLastAsked() {
  out_.MakeRoom(kRecordLineBytes);
  const int64_t flushes = out_.flushes();
  // Both are asked each time, so that neither carries an old wait over.
  const bool resumed = clock_.ResumedSinceLastAsked();
  const bool waited = flushes != flushes_seen_ || resumed;
  flushes_seen_ = flushes;
  return waited;
}

void RestoreWalk::ReadCopy(int64_t offset, std::span<char> out) {
  try {
    copy_io_.Read(offset, out);
  } catch (const FileFailure&) {
    copy_failed_ = true;
    throw;
  }
}

RecordPair RestoreWalk::ReadAgain(int64_t record, const RecordPair& pair,
                                  std::span<char, kRecordHead> head) {
  if (!io_.ReadFresh(record, head) || head[kSizeOffset] != pair.size[0]) {
    throw FileFailure(SizeByteChanged(record));
  }
  RecordPair fresh = pair;
  fresh.name = std::string_view(head.data() + kNameOffset, kNameWidth);
  fresh.alias = std::string_view(head.data() + kAliasOffset, kAliasWidth);
  fresh.size = std::string_view(head.data() + kSizeOffset, kSizeWidth);
  return fresh;
}

void RestoreWalk::Restore(int64_t record, const RecordPair& pair) {
  // The alias as the file will hold it: the copy's first 20 bytes, then
  // the user file's own 21st, which is not written.
  std::array<char, kAliasWidth> restored;
  std::memcpy(restored.data(), pair.copy_alias.data(), kAliasWriteWidth);
  restored[kAliasWriteWidth] = pair.alias[kAliasWriteWidth];
  const std::string_view alias(restored.data(), kAliasWidth);
  WriteListingColumns(out_, pair.name, alias);
  io_.BeginRecordWrites();
  RecordWrites writes(io_);
  writes.Write(record + kAliasOffset, alias.substr(0, kAliasWriteWidth),
               pair.alias.substr(0, kAliasWriteWidth));
  out_.WriteText("restored.");
  out_.EndLine();
  ++tally_.restored;
}

void RestoreWalk::Run() {
  std::array<char, kNameWidth> name, copy_name;
  std::array<char, kAliasWidth> alias, copy_alias;
  std::array<char, kSizeWidth> size, copy_size;
  std::array<char, kRecordHead> head;  // the user file's record read again
  int64_t record = 0;  // offset of the current record in both files
  while (!io_.AtEnd()) {
    if (process_.TerminationPending()) return;
    if (WaitedSinceLastAsked()) {
      io_.Forget();
      copy_io_.Forget();
    }
    io_.Read(record + kNameOffset, name);
    io_.Read(record + kAliasOffset, alias);
    io_.Read(record + kSizeOffset, size);
    const bool whole = !io_.AtEnd();
    ReadCopy(record + kNameOffset, copy_name);
    ReadCopy(record + kAliasOffset, copy_alias);
    ReadCopy(record + kSizeOffset, copy_size);
    const auto view = [](std::span<const char> field) {
      return std::string_view(field.data(), field.size());
    };
    RecordPair pair{view(name),      view(alias),      view(size),
                    view(copy_name), view(copy_alias), view(copy_size),
                    whole,           !copy_io_.AtEnd()};
    // A record to restore is decided, listed and written from its bytes as
    // they are right before its line.
    if (DecideRestore(pair) == RestoreDecision::kRestore) {
      pair = ReadAgain(record, pair, head);
    }
    switch (DecideRestore(pair)) {
      case RestoreDecision::kRestore:
        Restore(record, pair);
        break;
      case RestoreDecision::kDiffers:
        ++tally_.differ;
        break;
      case RestoreDecision::kLeftAlone:
        break;
    }
    ++tally_.passes;
    const int64_t length = static_cast<unsigned char>(size[0]) * kSizeUnit;
    if (length == 0) {  // it would be read again for ever
      if (whole) zero_size_at_ = record;
      break;
    }
    record += length;
  }
}

}  // namespace

RestoreDecision DecideRestore(const RecordPair& pair) {
  if (!pair.whole || !pair.copy_whole) return RestoreDecision::kLeftAlone;
  if (pair.size != pair.copy_size || pair.name != pair.copy_name) {
    return RestoreDecision::kDiffers;
  }
  if (pair.alias[0] != '\0' || AliasIsEmpty(pair.copy_alias)) {
    return RestoreDecision::kLeftAlone;
  }
  return RestoreDecision::kRestore;
}

ScanOutcome<RestoreTally> RunRestore(FileSystem& files, Process& process,
                                     Clock& clock, ConsoleWriter& out,
                                     const Invocation& invocation,
                                     FoundFile* user_file,
                                     std::string_view refused) {
  RestoreTally tally;
  File* file = user_file != nullptr ? user_file->file.get() : nullptr;
  bool copy_failed = false;  // the failure is the copy's
  bool synced = false;       // the sync after the walk was tried
  std::optional<FoundFile> copy;
  std::string copy_refused;               // why the copy was refused
  std::optional<IoError> copy_not_found;  // why the copy was not found
  std::optional<BlockFieldIo> io;
  std::optional<BlockFieldIo> copy_io;
  const auto wrote = [&io] { return io && io->Wrote(); };
  std::optional<ZeroSizeStop> zero_stop;
  try {
    if (file == nullptr) throw FileFailure();
    const EntryInfo user_info = file->Info();
    if (user_info.kind != EntryKind::kRegular) throw FileFailure();
    copy_failed = true;
    FindResult found =
        FindUserFile(files, invocation.copy, FileUse::kCopy, user_file);
    copy = std::move(found.file);
    if (found.refusal) {
      copy_refused = RefusalText(files, *found.refusal,
                                 PathSeparator(invocation.copy.typed));
    }
    copy_not_found = std::move(found.failure);
    if (!copy) throw FileFailure();
    copy_failed = false;
    // The file held must still be the one its name refers to, as for every
    // writing option.
    if (!StillNamed(*user_file)) throw FileFailure(kNoLongerNamed);
    // Where the file cannot be made ready, its writes fail and say why.
    (void)file->PrepareForWrites();
    io.emplace(*file);
    io->HoldLength();
    copy_io.emplace(*copy->file);
    RestoreWalk walk(process, clock, out, *io, *copy_io, tally, copy_failed);
    walk.Run();
    zero_stop = ZeroSizeStopAt(*file, walk.zero_size_at(), tally.passes);
    copy_failed = true;
    ThrowIfFailed(copy->file->Close());
    copy_failed = false;
    // The edits reach the disk before the run reports them.
    synced = true;
    if (wrote()) ThrowIfFailed(file->Sync());
    const bool replaced = !StillNamed(*user_file);
    ThrowIfFailed(file->Close());
    if (replaced) throw FileFailure(kNoLongerNamed);
  } catch (const FileFailure& failure) {
    // The aliases put back before the failure stay, and reach the disk as
    // far as the system still lets them.
    if (file != nullptr && !synced && wrote()) (void)file->Sync();
    if (failure.by_signal()) return {std::nullopt};
    if (copy_failed) {
      PrintCannotUse(out, invocation.copy.shown, copy ? "" : copy_refused);
    } else {
      PrintCannotUse(out, invocation.user_file.shown,
                     file == nullptr ? refused : "");
    }
    if (copy_failed && !copy) {
      return {std::nullopt, std::move(copy_not_found), false,
              std::move(copy_refused)};
    }
    return {std::nullopt,
            FailureOn(failure, copy_failed ? invocation.copy.typed
                                           : invocation.user_file.typed),
            wrote(),
            "",
            std::nullopt,
            failure.found()};
  }
  return {tally, std::nullopt, wrote(), "", zero_stop};
}

void PrintRestoreReport(const RestoreTally& tally, ConsoleWriter& out) {
  if (tally.restored == 0) {
    out.WriteLine("No Aliases Restored.");
  } else {
    PrintFoundOutOfTotal(tally.restored, tally.passes, out);
    out.WriteText("users and restored");
    out.WriteCount(tally.restored);
    out.WriteLine("aliases.");
  }
  if (tally.differ > 0) {
    out.WriteCount(tally.differ);
    out.WriteLine("records differ from the copy and were left alone.");
  }
}

}  // namespace nicktool
