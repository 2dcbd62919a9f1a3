// SPDX-License-Identifier: MIT
// The pass of a look (and, where the file has more records than the names
// kept fit, the names' own), what it finds of the file's shape, and the
// failure trap around them.
#include "scan/look_walk.h"

#include <algorithm>
#include <optional>

#include "core/user_record.h"
#include "scan/folded_text.h"
#include "scan/name_keys.h"
#include "scan/record_edit.h"
#include "scan/record_pass.h"
#include "scan/trap_message.h"

namespace nicktool {

namespace {

// The pass's work on each record: the alias table, the names' hashes, and
// where `kShape`, what --check says of the records, their names and their
// aliases.
template <bool kShape>
struct AliasPass {
  AliasTable& table;
  NameKeys& names;
  FileShape& shape;
  uint64_t seed;

  // Inlined into the walk, where the record's fields are at hand, for it is
  // called for every record.
  [[gnu::always_inline]] inline void operator()(const PassedRecord& r) {
    const std::optional<std::string_view> name = ComparedName(r.name);
    if constexpr (kShape) {
      if (!name && !HasNul(r.name) && shape.names_without_nul.count++ == 0) {
        shape.names_without_nul.first = r.number;
      }
    }
    if (!names.full()) {
      names.Add(name ? FoldedHash(r.name, name->size(), seed) : 0, r.size);
    }
    if constexpr (kShape) {
      if (r.size_in_file) ++shape.walked;
      if (r.size_in_file && r.size != 0) {
        ++shape.records_by_size[r.size];
        if (r.size * kSizeUnit < kRecordHead && shape.short_records++ == 0) {
          shape.short_first = r.number;
          shape.short_first_offset = r.offset;
        }
      }
    }
    const auto first = static_cast<unsigned char>(r.alias[0]);
    if (first == 0) return;
    if (first == kNoAliasMark) {
      if constexpr (kShape) {
        if (shape.emptied_aliases++ == 0) shape.emptied_first = r.number;
      }
      return;
    }
    const size_t nul = FirstNul(r.alias);
    if (nul == std::string_view::npos) {
      if constexpr (kShape) {
        if (shape.aliases_without_nul++ == 0) {
          shape.alias_first_without_nul = r.number;
        }
      }
      return;
    }
    table.Add({FoldedHash(r.alias, nul, seed), r.number, r.offset});
  }
};

// Where the walk `end` ended, against the file's length now.
void NoteEnd(const PassEnd& end, File& file, FileShape& shape) {
  const Result<int64_t> length = file.Size();
  if (!length.ok()) throw FileFailure(length.error());
  shape.passes = end.passes;
  if (end.zero_size_stop) {
    shape.zero_record = end.passes;
    shape.zero_offset = end.last_offset;
    shape.zero_unread =
        std::max<int64_t>(*length - (end.last_offset + kRecordHead), 0);
  } else if (end.last_offset > *length) {
    // The record before the last pass reaches past the file's end.
    shape.cut_record = end.passes - 1;
    shape.cut_offset = end.before_last_offset;
    shape.cut_lacks = end.last_offset - *length;
  } else {
    shape.bytes_past = *length - end.last_offset;
  }
}

}  // namespace

LookTally LookAtFile(File& file, LookReport look, ConsoleWriter& out,
                     const LookSettings& settings) {
  LookTally tally;
  AliasTable table;
  const bool shape = look == LookReport::kCheck;
  // Room for the names of as many records as the file can hold, where the
  // fixed part of a look's memory has it; a record is at least kSizeUnit
  // bytes long, the last one included.
  const Result<int64_t> length = file.Size();
  if (!length.ok()) throw FileFailure(length.error());
  NameKeys names(std::min(settings.name_room, *length / kSizeUnit + 1));
  {
    BlockFieldIo io(file, settings.block_size);
    const PassEnd end =
        shape
            ? WalkEveryRecord(
                  io, AliasPass<true>{table, names, tally.shape, settings.seed},
                  settings.stop)
            : WalkEveryRecord(
                  io,
                  AliasPass<false>{table, names, tally.shape, settings.seed},
                  settings.stop);
    if (end.stopped) throw LookStopped();
    NoteEnd(end, file, tally.shape);
  }
  table.SortByHash(0, table.size());
  ConsoleWriter* const lines = shape ? nullptr : &out;
  RecordReader reader(file, settings.stop);
  tally.shared = FindSharedAliases(table, reader, lines);
  tally.aliases_that_are_names =
      FindAliasesThatAreNames(table,
                              {.file = file,
                               .names = &names,
                               .block_size = settings.block_size,
                               .seed = settings.seed,
                               .stop = settings.stop,
                               .room = settings.room},
                              reader, lines);
  return tally;
}

ScanOutcome<LookTally> RunLook(Process& process, Clock& clock,
                               ConsoleWriter& out, const Invocation& invocation,
                               FoundFile* user_file, std::string_view refused) {
  File* const file = user_file != nullptr ? user_file->file.get() : nullptr;
  try {
    if (file == nullptr) throw FileFailure();
    // Only the hashes' order depends on the seed, never what is printed:
    // a seed no one can know beforehand keeps anyone from choosing aliases
    // whose hashes meet.
    const LookSettings settings{
        .seed = static_cast<uint64_t>(clock.NowNs()),
        .stop = [&process] { return process.TerminationPending(); }};
    const LookTally tally =
        LookAtFile(*file, invocation.option.looks, out, settings);
    ThrowIfFailed(file->Close());
    std::optional<ZeroSizeStop> zero_stop;
    if (tally.shape.zero_record > 0) {
      zero_stop = ZeroSizeStop{tally.shape.zero_record, tally.shape.zero_offset,
                               tally.shape.zero_unread};
    }
    return {tally, std::nullopt, false, "", zero_stop};
  } catch (const LookStopped&) {
    return {std::nullopt};
  } catch (const FileFailure& failure) {
    if (failure.by_signal()) return {std::nullopt};
    PrintCannotUse(out, invocation.user_file.shown,
                   file == nullptr ? refused : "");
    return {std::nullopt, FailureOn(failure, invocation.user_file.typed),
            false,        "",
            std::nullopt, failure.found()};
  }
}

}  // namespace nicktool
