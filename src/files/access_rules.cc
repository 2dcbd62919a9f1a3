// SPDX-License-Identifier: MIT
// The kernel's access check over the seam's facts, and the account
// database's answers kept for the run.
#include "files/access_rules.h"

#include <algorithm>

namespace nicktool {

namespace {

// True only when all bits of `want` are set. Higher bits in `bits` are ignored, so callers may
// pass the whole mode: 0646 tested for 2 looks at the last 6 and holds.
bool Holds(uint32_t bits, uint32_t want) { return (bits & want) == want; }

bool IsOneOf(int64_t id, const std::vector<int64_t>& ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

Permissions PermissionsOf(const EntryInfo& info, const AccessListRead& list) {
  Permissions p;
  p.owner = info.owner;
  p.group = info.group;
  p.mode = info.mode & 0777;
  p.sticky = info.sticky;
  // Any other state leaves the list empty, which Grants reads as plain permission bits.
  if (list.state == AccessListRead::State::kRead) p.list = list.entries;
  return p;
}

bool Grants(const Permissions& p, const Credentials& who, uint32_t want) {
  // The owner's answer is final: with 0077 the owner is refused even what everyone else gets.
  if (who.user == p.owner) return Holds(p.mode >> 6, want);
  // The middle digit: 0640 gives 4. It caps list entries below, or is the group's own right when
  // there is no list.
  const uint32_t mask = p.mode >> 3 & 7;
  for (const AccessEntry& e : p.list) {
    if (e.tag == AccessTag::kNamedUser && e.id == who.user) {
      return Holds(e.perm & mask, want);
    }
  }
  if (p.list.empty()) {
    if (IsOneOf(p.group, who.groups)) return Holds(mask, want);
    return Holds(p.mode, want);
  }
  bool matched = false;
  for (const AccessEntry& e : p.list) {
    const bool member =
        (e.tag == AccessTag::kOwningGroup && IsOneOf(p.group, who.groups)) ||
        (e.tag == AccessTag::kNamedGroup && IsOneOf(e.id, who.groups));
    if (!member) continue;
    // One entry must hold all of `want`; r-- and -w- in two entries do not add up to both.
    if (Holds(e.perm & mask, want)) return true;
    matched = true;
  }
  // A member whose entries all refuse never falls through to others' bits: under 0677 with
  // group::r--, a write is refused although others hold 7.
  return !matched && Holds(p.mode, want);
}

std::optional<std::vector<int64_t>> SingledOut(Accounts& accounts,
                                               const Permissions& p) {
  std::vector<int64_t> users = {p.owner};
  std::vector<int64_t> groups = {p.group};
  for (const AccessEntry& e : p.list) {
    if (e.tag == AccessTag::kNamedUser) users.push_back(e.id);
    if (e.tag == AccessTag::kNamedGroup) groups.push_back(e.id);
  }
  for (const int64_t group : groups) {
    const std::optional<std::vector<int64_t>>& members =
        accounts.MembersOf(group);
    // One unlistable group voids the whole answer, since a member left out would wrongly be judged
    // by others' bits.
    if (!members) return std::nullopt;
    users.insert(users.end(), members->begin(), members->end());
  }
  std::sort(users.begin(), users.end());
  users.erase(std::unique(users.begin(), users.end()), users.end());
  return users;
}

bool GrantsAllBut(Accounts& accounts, const Permissions& p, uint32_t want,
                  const std::vector<int64_t>& except) {
  const std::optional<std::vector<int64_t>> singled = SingledOut(accounts, p);
  if (!singled) return false;
  for (const int64_t user : *singled) {
    if (user == 0 || user == accounts.running_user() ||
        std::find(except.begin(), except.end(), user) != except.end()) {
      continue;
    }
    const std::optional<Credentials>& who = accounts.Of(user);
    // One refusal settles it: under 0646 a member of the group has only 4, so a write fails here
    // although others hold 6.
    if (!who || !Grants(p, *who, want)) return false;
  }
  return Holds(p.mode, want);
}

const std::optional<Credentials>& Accounts::Of(int64_t user) {
  // The empty answer is stored first, so a failed lookup is also remembered and not asked again.
  // References handed out stay valid, as std::map does not move its elements on insertion.
  auto [at, fresh] = users_.try_emplace(user);
  if (fresh && user >= 0) {
    if (std::optional<std::vector<int64_t>> groups = files_.GroupsOf(user)) {
      at->second = Credentials{user, std::move(*groups)};
    }
  }
  return at->second;
}

const std::optional<std::vector<int64_t>>& Accounts::MembersOf(int64_t group) {
  auto [at, fresh] = groups_.try_emplace(group);
  if (fresh && group >= 0) at->second = files_.MembersOf(group);
  return at->second;
}

}  // namespace nicktool
