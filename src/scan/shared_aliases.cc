// SPDX-License-Identifier: MIT
// Runs of one hash split into groups of one text, then printed in the order
// of their first record.
#include "scan/shared_aliases.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "scan/folded_text.h"

namespace nicktool {

namespace {

// An alias's compared text, kept while other records are read.
class KeptText {
 public:
  explicit KeptText(std::string_view text) : size_(text.size()) {
    std::copy(text.begin(), text.end(), bytes_.begin());
  }
  std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  std::array<char, kLongestAliasText> bytes_;
  size_t size_;
};

// The compared alias of the record of `entry`, read again.
std::optional<std::string_view> AliasNow(RecordReader& reader,
                                         const AliasEntry& entry) {
  return ComparedAlias(reader.Read(entry.offset).alias());
}

// Splits [from, to), entries of one hash, into groups of one text: each
// group is gathered at the front of what is left, in record order, and the
// start of each of two or more records goes to `starts`. Where all share
// one text (as nearly always) nothing is moved.
void SplitByText(AliasTable& table, int64_t from, int64_t to,
                 RecordReader& reader, std::vector<int64_t>& starts,
                 SharedAliases& counts) {
  int64_t i = from;
  while (i < to) {
    const std::optional<std::string_view> first = AliasNow(reader, table[i]);
    if (!first) {  // no longer an alias to compare: a group of its own
      ++i;
      continue;
    }
    const KeptText text(*first);
    int64_t next = i + 1;  // where the next record of the text goes
    bool moved = false;
    for (int64_t j = i + 1; j < to; ++j) {
      const std::optional<std::string_view> other = AliasNow(reader, table[j]);
      if (!other || !FoldedEqual(*other, text.view())) continue;
      if (j != next) {
        std::swap(table[next], table[j]);
        moved = true;
      }
      ++next;
    }
    if (moved) {
      // The records of this text, and those after it, were taken out of
      // order; each group is put back in order as it is made.
      table.SortByRecord(i, next);
      table.SortByRecord(next, to);
    }
    if (next - i >= 2) {
      starts.push_back(i);
      ++counts.aliases;
      counts.users += next - i;
    }
    i = next;
  }
}

// Prints the group that starts at `start`: its records while their hash
// and their text are the first one's, where at least two are.
void PrintGroup(const AliasTable& table, int64_t start, RecordReader& reader,
                ConsoleWriter& out, SharedAliases& printed) {
  const AliasEntry& first = table[start];
  const RecordHead first_head = reader.Read(first.offset);
  const std::optional<std::string_view> text =
      ComparedAlias(first_head.alias());
  if (!text) return;
  int64_t lines = 0;
  for (int64_t i = start + 1; i < table.size() && table[i].hash == first.hash;
       ++i) {
    const RecordHead& head = reader.Read(table[i].offset);
    const std::optional<std::string_view> alias = ComparedAlias(head.alias());
    if (!alias || !FoldedEqual(*alias, *text)) break;
    if (lines == 0) {
      PrintRecordLine(out, first_head.name(), first_head.alias(), first.record);
      lines = 1;
    }
    PrintRecordLine(out, head.name(), head.alias(), table[i].record);
    ++lines;
  }
  if (lines == 0) return;
  out.EndLine();
  ++printed.aliases;
  printed.users += lines;
}

}  // namespace

SharedAliases FindSharedAliases(AliasTable& table, RecordReader& reader,
                                ConsoleWriter* out) {
  const int64_t n = table.size();
  // Each hash met more than once may start a group; more only where texts
  // of one hash differ.
  int64_t runs = 0;
  for (int64_t i = 0; i < n;) {
    const int64_t end = table.RunEnd(i, n);
    runs += end - i >= 2 ? 1 : 0;
    i = end;
  }
  std::vector<int64_t> starts;
  starts.reserve(static_cast<size_t>(runs));
  SharedAliases found;
  for (int64_t i = 0; i < n;) {
    const int64_t end = table.RunEnd(i, n);
    if (end - i >= 2) SplitByText(table, i, end, reader, starts, found);
    i = end;
  }
  if (out == nullptr) return found;
  std::sort(starts.begin(), starts.end(), [&table](int64_t a, int64_t b) {
    return table[a].record < table[b].record;
  });
  SharedAliases printed;
  for (const int64_t start : starts) {
    PrintGroup(table, start, reader, *out, printed);
  }
  return printed;
}

}  // namespace nicktool
