// SPDX-License-Identifier: MIT
// The names pass, the aliases it found matched, and their lines.
#include "scan/alias_names.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "scan/folded_text.h"
#include "scan/record_edit.h"
#include "scan/record_pass.h"

namespace nicktool {

namespace {

// A turn of the search: the aliases table[from, to), sorted ByHash while it
// lasts, the records whose name's hash has the key of one of theirs (with
// that key as their hash), and the aliases those match.
class Turn {
 public:
  Turn(AliasTable& table, int64_t from, int64_t to, const NameSearch& search)
      : table_(table), from_(from), to_(to), search_(search) {}

  // Looks at every name and keeps what the turn finds; false where it needs
  // more room than the search has.
  bool Collect();

  // Prints (with `out`) or counts the aliases found, in record order.
  int64_t Report(RecordReader& reader, ConsoleWriter* out);

 private:
  // Whether `alias` is another record's name, and with `out` its lines.
  bool ReportAlias(const AliasEntry& alias, RecordReader& reader,
                   ConsoleWriter* out) const;

  AliasTable& table_;
  int64_t from_, to_;
  const NameSearch& search_;
  std::vector<AliasEntry> matches_;  // the name records, then ByHash
  std::vector<AliasEntry> aliases_;  // those they match, then ByRecord
};

bool Turn::Collect() {
  HashFilter filter(to_ - from_);
  for (int64_t i = from_; i < to_; ++i) filter.Add(table_[i].hash);
  // Names are matched to aliases by their hashes' keys (NameKeys::Key).
  const auto key_at = [this](int64_t i) {
    return NameKeys::Key(table_[i].hash);
  };
  const int64_t room = std::max<int64_t>(search_.room, 2);
  // Room is set aside whole; its pages are made resident only as it fills.
  matches_.clear();
  matches_.reserve(static_cast<size_t>(room));
  bool fits = true;
  // Keeps the record of `name`'s hash where it is that of an alias of
  // another record.
  const auto consider = [&](const AliasEntry& name) {
    if (!filter.MayHold(name.hash)) return;
    const int64_t at = table_.LowerBound(name.hash, from_, to_);
    if (at == to_ || key_at(at) != name.hash) return;
    // A name whose hash is only that of its own record's alias.
    if (table_[at].record == name.record &&
        (at + 1 == to_ || key_at(at + 1) != name.hash)) {
      return;
    }
    if (static_cast<int64_t>(matches_.size()) >= room) {
      fits = false;
      return;
    }
    matches_.push_back(name);
  };
  // Most names are not in the filter, and each look at it may be a miss of
  // the processor's caches: the words are fetched a few names ahead, and
  // each name looked at when its word has had time to come.
  constexpr size_t kAhead = 16;
  std::array<AliasEntry, kAhead> pending;
  size_t pending_count = 0;
  const auto offer = [&](const AliasEntry& name) {
    filter.Prefetch(name.hash);
    AliasEntry& slot = pending[pending_count++ % kAhead];
    if (pending_count > kAhead) consider(slot);
    slot = name;
  };
  if (search_.names != nullptr && !search_.names->full()) {
    // The hashes kept are read in order, and a filter of few aliases stays
    // in the caches: each name is looked at as it comes.
    search_.names->ForEachName([&](const AliasEntry& name) {
      if (fits) consider(name);
    });
  } else {
    BlockFieldIo io(search_.file, search_.block_size);
    const PassEnd end = WalkEveryRecord(
        io,
        [&](const PassedRecord& r) {
          if (!fits) return;
          const std::optional<std::string_view> name = ComparedName(r.name);
          if (!name) return;
          offer({NameKeys::Key(FoldedHash(r.name, name->size(), search_.seed)),
                 r.number, r.offset});
        },
        search_.stop);
    if (end.stopped) throw LookStopped();
  }
  for (size_t i = pending_count > kAhead ? pending_count - kAhead : 0;
       i < pending_count; ++i) {
    consider(pending[i % kAhead]);
  }
  if (!fits) return false;
  std::sort(matches_.begin(), matches_.end(), ByHash);
  // The aliases each hash's matches may be another record's name of: all of
  // its run, but one whose record is the only match.
  aliases_.clear();
  aliases_.reserve(static_cast<size_t>(room) - matches_.size());
  for (size_t m = 0; m < matches_.size();) {
    const uint64_t hash = matches_[m].hash;
    size_t m_end = m + 1;
    while (m_end < matches_.size() && matches_[m_end].hash == hash) ++m_end;
    const int64_t at = table_.LowerBound(hash, from_, to_);
    for (int64_t i = at; i < to_ && key_at(i) == hash; ++i) {
      if (m_end - m == 1 && matches_[m].record == table_[i].record) continue;
      if (static_cast<int64_t>(matches_.size() + aliases_.size()) >= room) {
        return false;
      }
      aliases_.push_back(table_[i]);
    }
    m = m_end;
  }
  std::sort(aliases_.begin(), aliases_.end(), ByRecord);
  return true;
}

bool Turn::ReportAlias(const AliasEntry& alias, RecordReader& reader,
                       ConsoleWriter* out) const {
  const RecordHead head = reader.Read(alias.offset);
  const std::optional<std::string_view> text = ComparedAlias(head.alias());
  if (!text) return false;
  const uint64_t key = NameKeys::Key(alias.hash);
  const auto first = std::lower_bound(matches_.begin(), matches_.end(),
                                      AliasEntry{key, 0, 0}, ByHash);
  bool found = false;
  for (auto m = first; m != matches_.end() && m->hash == key; ++m) {
    if (m->record == alias.record) continue;
    const RecordHead& other = reader.Read(m->offset);
    const std::optional<std::string_view> name = ComparedName(other.name());
    if (!name || !FoldedEqual(*name, *text)) continue;
    if (out == nullptr) return true;
    if (!found) PrintRecordLine(*out, head.name(), head.alias(), alias.record);
    found = true;
    PrintRecordLine(*out, other.name(), other.alias(), m->record);
  }
  if (found) out->EndLine();
  return found;
}

int64_t Turn::Report(RecordReader& reader, ConsoleWriter* out) {
  int64_t count = 0;
  for (const AliasEntry& alias : aliases_) {
    count += ReportAlias(alias, reader, out) ? 1 : 0;
  }
  return count;
}

// The one alias `alias`, whose matches do not fit: its lines printed as a
// pass over the file meets the names it equals, from the bytes the pass
// read.
bool ReportAsMet(const AliasEntry& alias, const NameSearch& search,
                 RecordReader& reader, ConsoleWriter* out) {
  const RecordHead head = reader.Read(alias.offset);
  const std::optional<std::string_view> text = ComparedAlias(head.alias());
  if (!text) return false;
  bool found = false;
  BlockFieldIo io(search.file, search.block_size);
  const PassEnd end = WalkEveryRecord(
      io,
      [&](const PassedRecord& r) {
        if (r.number == alias.record || (found && out == nullptr)) return;
        const std::optional<std::string_view> name = ComparedName(r.name);
        if (!name || !FoldedEqual(*name, *text)) return;
        if (out != nullptr) {
          if (!found) {
            PrintRecordLine(*out, head.name(), head.alias(), alias.record);
          }
          PrintRecordLine(*out, r.name, r.alias, r.number);
        }
        found = true;
      },
      search.stop);
  if (end.stopped) throw LookStopped();
  if (found && out != nullptr) out->EndLine();
  return found;
}

}  // namespace

int64_t FindAliasesThatAreNames(AliasTable& table, const NameSearch& search,
                                RecordReader& reader, ConsoleWriter* out) {
  const int64_t n = table.size();
  if (n == 0) return 0;
  // Nearly always one turn: every alias, with the table as it stands.
  {
    Turn all(table, 0, n, search);
    if (all.Collect()) return all.Report(reader, out);
  }
  // In turns, in record order: as many aliases as leave room for half of it
  // in matches, fewer where their matches need more.
  table.SortByRecord(0, n);
  const int64_t widest = std::max<int64_t>(search.room / 2, 1);
  int64_t width = widest;
  int64_t count = 0;
  for (int64_t from = 0; from < n;) {
    const int64_t to = std::min(n, from + width);
    table.SortByHash(from, to);
    Turn turn(table, from, to, search);
    if (turn.Collect()) {
      count += turn.Report(reader, out);
      from = to;
      width = std::min(widest, width * 2);
      continue;
    }
    table.SortByRecord(from, to);
    if (to - from > 1) {
      width = (to - from) / 2;
      continue;
    }
    count += ReportAsMet(table[from], search, reader, out) ? 1 : 0;
    ++from;
  }
  return count;
}

}  // namespace nicktool
