// SPDX-License-Identifier: MIT
// The writer rule: who may change a directory's entries, who may write a
// file, and whether the first may all do the second.
#include "files/writer_rule.h"

#include <algorithm>
#include <iterator>

namespace nicktool {

namespace {

constexpr uint32_t kMayChange = kMayWrite | kMaySearch;

// Neither the superuser nor the running user, whom the rule never counts.
bool Counted(Accounts& accounts, int64_t user) {
  return user > 0 && user != accounts.running_user();
}

void AddUser(Writers* writers, int64_t user) {
  if (std::find(writers->users.begin(), writers->users.end(), user) ==
      writers->users.end()) {
    writers->users.push_back(user);
  }
}

// Adds to `writers` each counted user of `candidates` whom `granted` lets
// through; one the database does not know is added (and fails later).
template <typename Granted>
void AddGranted(Accounts& accounts, const std::vector<int64_t>& candidates,
                Granted granted, Writers* writers) {
  for (const int64_t user : candidates) {
    if (!Counted(accounts, user)) continue;
    const std::optional<Credentials>& who = accounts.Of(user);
    if (!who || granted(*who)) AddUser(writers, user);
  }
}

// Everyone `p` may single out by name: its owner, its named users and the
// listed members of its groups (owning and named) whose entry grants
// `want` through the mask. False where a group's members cannot be listed.
bool NamedCandidates(Accounts& accounts, const Permissions& p, uint32_t want,
                     std::vector<int64_t>* candidates) {
  candidates->push_back(p.owner);
  const uint32_t mask = p.mode >> 3 & 7;
  const auto grants = [&](uint32_t perm) {
    return ((perm & mask) & want) == want;
  };
  std::vector<int64_t> groups;
  // Without a list, the group bits are the owning group's own.
  if (p.list.empty() && grants(7)) groups.push_back(p.group);
  for (const AccessEntry& e : p.list) {
    if (!grants(e.perm)) continue;
    if (e.tag == AccessTag::kNamedUser) candidates->push_back(e.id);
    if (e.tag == AccessTag::kOwningGroup) groups.push_back(p.group);
    if (e.tag == AccessTag::kNamedGroup) groups.push_back(e.id);
  }
  for (const int64_t group : groups) {
    const std::optional<std::vector<int64_t>>& members =
        accounts.MembersOf(group);
    if (!members) return false;
    candidates->insert(candidates->end(), members->begin(), members->end());
  }
  return true;
}

}  // namespace

void Writers::Add(const Writers& more) {
  // Everyone but one set, or but another: everyone but those in both.
  if (everyone && more.everyone) {
    std::vector<int64_t> both;
    std::set_intersection(except.begin(), except.end(), more.except.begin(),
                          more.except.end(), std::back_inserter(both));
    except = std::move(both);
  } else if (more.everyone) {
    except = more.except;
  }
  everyone = everyone || more.everyone;
  unknown = unknown || more.unknown;
  for (const int64_t user : more.users) AddUser(this, user);
}

Writers DirectoryWriters(Accounts& accounts, const Permissions& dir) {
  Writers writers;
  if (dir.owner < 0) return writers;  // no numbered owners
  if (Counted(accounts, dir.owner)) AddUser(&writers, dir.owner);
  std::vector<int64_t> candidates;
  writers.unknown = !NamedCandidates(accounts, dir, kMayChange, &candidates);
  if ((dir.mode & kMayChange) == kMayChange) {
    // Others may: everyone the directory does not judge by their own
    // entries (those are counted one by one below, where they may).
    const std::optional<std::vector<int64_t>> singled =
        SingledOut(accounts, dir);
    writers.everyone = true;
    if (singled) writers.except = *singled;
    writers.unknown = writers.unknown || !singled;
  }
  AddGranted(
      accounts, candidates,
      [&](const Credentials& who) { return Grants(dir, who, kMayChange); },
      &writers);
  return writers;
}

Writers EntryWriters(Accounts& accounts, const Permissions& dir,
                     int64_t entry_owner) {
  if (!dir.sticky) return DirectoryWriters(accounts, dir);
  Writers writers;
  if (dir.owner < 0) return writers;
  if (Counted(accounts, dir.owner)) AddUser(&writers, dir.owner);
  AddGranted(
      accounts, {entry_owner},
      [&](const Credentials& who) { return Grants(dir, who, kMayChange); },
      &writers);
  return writers;
}

bool OthersMayChange(Accounts& accounts, const EntryInfo& info,
                     const Permissions& dir) {
  if (info.owner < 0) return info.others_may_write;
  return DirectoryWriters(accounts, dir).any();
}

bool MayReach(const Credentials& who, const std::vector<Permissions>& path) {
  return std::all_of(path.begin(), path.end(), [&](const Permissions& d) {
    return Grants(d, who, kMaySearch);
  });
}

Writers FileWriters(Accounts& accounts, const Permissions& file,
                    const std::vector<Permissions>& path) {
  Writers writers;
  if (file.owner < 0) return writers;
  const auto writes = [&](const Credentials& who) {
    return (who.user == file.owner || Grants(file, who, kMayWrite)) &&
           MayReach(who, path);
  };
  std::vector<int64_t> candidates;
  writers.unknown = !NamedCandidates(accounts, file, kMayWrite, &candidates);
  if ((file.mode & kMayWrite) != 0) {
    // Others may write it: everyone who may reach it. Where a directory of
    // the path lets only those it names search it, they are the ones.
    const auto narrowing = std::find_if(
        path.begin(), path.end(),
        [](const Permissions& d) { return (d.mode & kMaySearch) == 0; });
    if (narrowing == path.end()) {
      // Everyone the file does not judge by their own entries, but those a
      // directory of the path singles out and refuses search.
      std::optional<std::vector<int64_t>> except = SingledOut(accounts, file);
      for (const Permissions& d : path) {
        const std::optional<std::vector<int64_t>> singled =
            SingledOut(accounts, d);
        if (!singled || !except) {
          except.reset();
          break;
        }
        for (const int64_t user : *singled) {
          const std::optional<Credentials>& who = accounts.Of(user);
          if (who && !Grants(d, *who, kMaySearch)) except->push_back(user);
        }
      }
      writers.everyone = true;
      if (except) {
        std::sort(except->begin(), except->end());
        except->erase(std::unique(except->begin(), except->end()),
                      except->end());
        writers.except = std::move(*except);
      }
      writers.unknown = writers.unknown || !except;
    } else if (!NamedCandidates(accounts, *narrowing, kMaySearch,
                                &candidates)) {
      writers.unknown = true;
    }
  }
  AddGranted(accounts, candidates, writes, &writers);
  return writers;
}

bool AllMayWrite(Accounts& accounts, const Writers& writers,
                 const Permissions& file,
                 const std::vector<Permissions>& path) {
  if (file.owner < 0) return true;  // no numbered owners
  if (writers.unknown) return false;
  if (writers.everyone &&
      (!GrantsAllBut(accounts, file, kMayWrite, writers.except) ||
       !std::all_of(path.begin(), path.end(), [&](const Permissions& d) {
         return GrantsAllBut(accounts, d, kMaySearch, writers.except);
       }))) {
    return false;
  }
  for (const int64_t user : writers.users) {
    if (!Counted(accounts, user)) continue;
    const std::optional<Credentials>& who = accounts.Of(user);
    if (!who || !Grants(file, *who, kMayWrite) || !MayReach(*who, path)) {
      return false;
    }
  }
  return true;
}

}  // namespace nicktool
