// SPDX-License-Identifier: MIT
// The fake system's operations as text, and the questions tests ask of a
// run's log of them.
#include "support/fake_log.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "core/user_record.h"

namespace nicktool {

namespace {

// The word each kind is written with, in the order of OpKind.
constexpr const char* kWords[] = {
    "start",     "names",    "lookup",  "dirinfo",  "opendir",   "open",
    "create",    "rename",   "remove",  "dirsync",  "entry",     "openname",
    "entryinfo", "readlink", "asdir",   "asfile",   "ownname",   "mount",
    "read",      "write",    "size",    "truncate", "sync",      "info",
    "lock",      "owner",    "group",   "mode",     "acl",       "matchacl",
    "readacl",   "setacl",   "reserve", "syncfs",   "copyrange", "close",
};

// Ties the table's length to the last enumerator, so a kind added to OpKind without its word stops
// the build instead of making WordOf read past the end. It compares counts alone: two words in
// swapped places still compile.
static_assert(std::size(kWords) == static_cast<size_t>(OpKind::kClose) + 1);

const char* WordOf(OpKind kind) { return kWords[static_cast<size_t>(kind)]; }

// Whether the `i`th (0-based) operation of `log` is made while the backup's
// target is open: between the first and the last operation on a name other
// than the user file `user` that was created or reopened for writing.
std::vector<bool> CopyWindows(const std::vector<Op>& log,
                              std::string_view user) {
  // Indexed as the log is, so ReadStep can ask about an operation by its position. Without a
  // target, every element stays false.
  std::vector<bool> inside(log.size(), false);
  for (const Op& opened : log) {
    // A file opened for writing by a followed name (kOpen) is no target; a create or an entry
    // reopened for writing is.
    const bool target = opened.kind == OpKind::kCreate ||
                        (opened.kind == OpKind::kAsFile && opened.for_writing);
    if (!target || opened.name == user) continue;
    size_t first = log.size();
    size_t last = 0;
    for (size_t i = 0; i < log.size(); ++i) {
      // Whole names are compared here, not prefixes as in Matches. Operations on the name before
      // its create count too, so a lookup of the target at index 3 and its create at 5 start the
      // window at 3.
      if (log[i].name != opened.name) continue;
      first = std::min(first, i);
      last = i;
    }
    // Operations on other names in between are marked as well, which is how the user file's reads
    // come to lie inside. The windows of several targets add up.
    for (size_t i = first; i <= last && i < log.size(); ++i) inside[i] = true;
  }
  return inside;
}

// The step of the `nth` read of `name` inside (or outside) the copy.
int64_t ReadStep(const std::vector<Op>& log, std::string_view name, int nth,
                 bool in_copy) {
  const std::vector<bool> inside = CopyWindows(log, name);
  for (size_t i = 0; i < log.size(); ++i) {
    // The count goes down last, after the other conditions hold, so `nth` counts matching reads
    // alone. Head reads are passed over outside the copy but counted inside it.
    if (log[i].kind == OpKind::kRead && log[i].name == name &&
        inside[i] == in_copy && (in_copy || !IsHeadRead(log[i])) &&
        --nth == 0) {
      return static_cast<int64_t>(i) + 1;
    }
  }
  return 0;
}

}  // namespace

std::string Op::Text() const {
  std::string text = std::string(WordOf(kind)) + " " + name;
  // Kinds not listed show their word and name alone; a truncate's length, for one, stays out of
  // the text.
  switch (kind) {
    case OpKind::kRead:
    case OpKind::kWrite:
      text += " " + std::to_string(offset) + " " + std::to_string(length);
      break;
    case OpKind::kCopyRange:
      text += " " + std::to_string(offset);
      break;
    case OpKind::kReserve:
      text += " " + std::to_string(length);
      break;
    case OpKind::kRename:
      text += " " + to;
      break;
    case OpKind::kOpen:
    case OpKind::kOpenByName:
    case OpKind::kAsFile:
      text += for_writing ? " rw" : " ro";
      break;
    default:
      break;
  }
  return text;
}

bool Matches(const Op& op, OpKind kind, std::string_view name) {
  return op.kind == kind && std::string_view(op.name).starts_with(name);
}

int64_t StepOf(const std::vector<Op>& log, OpKind kind, std::string_view name,
               int nth) {
  for (size_t i = 0; i < log.size(); ++i) {
    if (Matches(log[i], kind, name) && --nth == 0) {
      return static_cast<int64_t>(i) + 1;
    }
  }
  return 0;
}

int64_t LastStepOf(const std::vector<Op>& log, OpKind kind,
                   std::string_view name) {
  // Counting down from the size makes `i` the 1-based step itself, and the unsigned counter stops
  // at 0 without wrapping.
  for (size_t i = log.size(); i > 0; --i) {
    if (Matches(log[i - 1], kind, name)) return static_cast<int64_t>(i);
  }
  return 0;
}

int64_t CountOf(const std::vector<Op>& log, OpKind kind,
                std::string_view name) {
  return std::count_if(log.begin(), log.end(),
                       [&](const Op& op) { return Matches(op, kind, name); });
}

int64_t WalkReadStep(const std::vector<Op>& log, std::string_view name,
                     int nth) {
  return ReadStep(log, name, nth, /*in_copy=*/false);
}

int64_t CopyReadStep(const std::vector<Op>& log, std::string_view name,
                     int nth) {
  return ReadStep(log, name, nth, /*in_copy=*/true);
}

bool IsHeadRead(const Op& op) {
  // The length asked decides, so a block read of exactly kRecordHead bytes counts as a head read
  // too.
  return op.kind == OpKind::kRead && op.length == kRecordHead;
}

int64_t HeadReadStep(const std::vector<Op>& log, std::string_view name,
                     int64_t record, int nth) {
  for (size_t i = 0; i < log.size(); ++i) {
    if (IsHeadRead(log[i]) && log[i].name == name && log[i].offset == record &&
        --nth == 0) {
      return static_cast<int64_t>(i) + 1;
    }
  }
  return 0;
}

bool Walked(const std::vector<Op>& log, std::string_view name) {
  // Head reads, and reads made during the copy, do not make a file walked.
  return WalkReadStep(log, name) > 0;
}

bool InLastRead(const std::vector<Op>& log, std::string_view name,
                int64_t offset, int64_t length) {
  const auto block_read = [name](const Op& op) {
    return Matches(op, OpKind::kRead, name) && !IsHeadRead(op);
  };
  const auto found = std::find_if(log.rbegin(), log.rend(), block_read);
  if (found == log.rend()) return false;
  // The distance from a reverse iterator to rend() is the 1-based step: a read at index 5 gives 6.
  const auto step = static_cast<size_t>(log.rend() - found);
  const Op& last = log[step - 1];
  const int64_t end = last.offset + last.length;
  int64_t start = last.offset;
  // Goes back over the reads that filled the same block, passing over other operations. With block
  // reads of 512 bytes at 0 and then 312 at 200, both end at 512, so the start moves from 200 back
  // to 0. A block read with another end, or a later offset, belongs to an earlier block and stops
  // the search.
  for (size_t i = step - 1; i > 0; --i) {
    const Op& read = log[i - 1];
    if (!block_read(read)) continue;
    if (read.offset + read.length != end || read.offset > start) break;
    start = read.offset;
  }
  return start <= offset && offset + length <= end;
}

}  // namespace nicktool
