// SPDX-License-Identifier: MIT
// The fake's access-list text and the seam's entries, each from the other.
#include "support/fake_access_list.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sstream>
#include <string_view>

namespace nicktool {

namespace {

// "rw-", "r", "rwx": the bits, or nothing for another text.
std::optional<uint32_t> Bits(std::string_view text) {
  // Letters count wherever they stand: "rw-" and "wr" both give 6. An empty text gives 0, not a
  // failure.
  uint32_t bits = 0;
  for (const char c : text) {
    if (c == 'r') {
      bits |= 4;
    } else if (c == 'w') {
      bits |= 2;
    } else if (c == 'x') {
      bits |= 1;
    } else if (c != '-') {
      return std::nullopt;
    }
  }
  return bits;
}

std::string Letters(uint32_t bits) {
  return std::string{(bits & 4) != 0 ? 'r' : '-', (bits & 2) != 0 ? 'w' : '-',
                     (bits & 1) != 0 ? 'x' : '-'};
}

// The order FakeAccessList sorts entries by: named users, the owning group, then named groups.
int Rank(AccessTag tag) {
  switch (tag) {
    case AccessTag::kNamedUser:
      return 0;
    case AccessTag::kOwningGroup:
      return 1;
    case AccessTag::kNamedGroup:
      return 2;
  }
  return 3;
}

// A text that is not a list of this form, as the kernel answers a stored
// list it cannot read.
IoError Unreadable() {
  return IoError{.op = IoOp::kReadAccessList, .code = EINVAL};
}

}  // namespace

Result<AccessListRead> FakeAccessList(const std::string& text, uint32_t mode) {
  AccessListRead read;
  // No text means no list, so the state stays at its default instead of kRead. A text holding only
  // "default:" items ends the same way below, because they are skipped before `any` is set.
  if (text.empty()) return read;
  read.state = AccessListRead::State::kRead;
  bool owning = false;
  bool any = false;
  std::stringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    if (item.starts_with("default:")) continue;
    any = true;
    const size_t first = item.find(':');
    // Without a first colon `second` is npos as well, so one test covers both. In "user:5:rw-" the
    // colons are at 4 and 6, which leaves "user", "5" and "rw-".
    const size_t second =
        first == std::string::npos ? first : item.find(':', first + 1);
    if (second == std::string::npos) return Unreadable();
    const std::string kind = item.substr(0, first);
    const std::string who = item.substr(first + 1, second - first - 1);
    const std::optional<uint32_t> bits = Bits(item.substr(second + 1));
    if (!bits) return Unreadable();
    // A "user" item with no id, or an item of another kind, adds no entry, but its bits must still
    // parse and it still counts as a list. An id that is not a number makes std::stoll throw.
    if (kind == "user" && !who.empty()) {
      read.entries.push_back({AccessTag::kNamedUser, *bits, std::stoll(who)});
    } else if (kind == "group" && who.empty()) {
      read.entries.push_back({AccessTag::kOwningGroup, *bits, -1});
      owning = true;
    } else if (kind == "group") {
      read.entries.push_back({AccessTag::kNamedGroup, *bits, std::stoll(who)});
    }
  }
  if (!any) return AccessListRead{};
  // The owning group's bits come from the mode when the text does not give them: 0640 shifted by 3
  // is 064, and its low three bits are 4, "r--".
  if (!owning) read.entries.push_back({AccessTag::kOwningGroup, mode >> 3 & 7});
  // Sorting by rank and then by id lets lists written in different orders compare equal. Entries
  // equal in both keep the order of the text.
  std::stable_sort(read.entries.begin(), read.entries.end(),
                   [](const AccessEntry& a, const AccessEntry& b) {
                     return Rank(a.tag) != Rank(b.tag)
                                ? Rank(a.tag) < Rank(b.tag)
                                : a.id < b.id;
                   });
  return read;
}

// Writes what FakeAccessList reads, with the owning group spelled out: "user:5:rw-" read under
// mode 0640 comes back as "user:5:rw-,group::r--".
std::string FakeAccessListText(const std::vector<AccessEntry>& entries) {
  std::string text;
  for (const AccessEntry& e : entries) {
    if (!text.empty()) text += ',';
    switch (e.tag) {
      case AccessTag::kNamedUser:
        text += "user:" + std::to_string(e.id) + ":";
        break;
      case AccessTag::kOwningGroup:
        text += "group::";
        break;
      case AccessTag::kNamedGroup:
        text += "group:" + std::to_string(e.id) + ":";
        break;
    }
    text += Letters(e.perm);
  }
  return text;
}

Permissions TestPermissions(int64_t owner, int64_t group, uint32_t mode,
                            const std::string& list, bool sticky) {
  Permissions p;
  p.owner = owner;
  p.group = group;
  p.mode = mode;
  p.sticky = sticky;
  // A text that cannot be read gives no entries here, just as an empty one does; a test of the
  // error itself has to call FakeAccessList.
  p.list = FakeAccessList(list, mode).value_or({}).entries;
  return p;
}

}  // namespace nicktool
