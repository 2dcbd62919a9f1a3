// SPDX-License-Identifier: MIT
// The writer rule's decision, and the search for whom it fails, kept apart:
// the decision is AllMayWrite's alone, and the search only names a writer.
#include "files/writer_check.h"

#include "files/writer_rule.h"

namespace nicktool {

namespace {

constexpr uint32_t kMayChange = kMayWrite | kMaySearch;

// What holding `want` of `p` gives, for the search: the counted users who
// may not write `file` by `path`, among those `p` grants it.
class Search {
 public:
  Search(Accounts& accounts, const Permissions& file,
         const std::vector<Permissions>& path,
         const std::vector<Permissions>* reach)
      : accounts_(accounts), file_(file), path_(path), reach_(reach) {}

  // Whether `user`, counted and granted `want` on `p` (and, for a copy,
  // able to reach it), may not write the file.
  bool Fails(int64_t user, const Permissions& p, uint32_t want,
             bool always_granted = false) {
    if (user <= 0 || user == accounts_.running_user()) return false;
    const std::optional<Credentials>& who = accounts_.Of(user);
    if (!who) return false;
    if (!always_granted && !Grants(p, *who, want)) return false;
    if (reach_ != nullptr && !MayReach(*who, *reach_)) return false;
    return !Grants(file_, *who, kMayWrite) || !MayReach(*who, path_);
  }

  // The first of `p`'s writers (granted `want`) who fails: its owner, a
  // named user, a group with a member who fails, then everyone.
  std::optional<Culprit> First(const Permissions& p, uint32_t want) {
    if (Fails(p.owner, p, want, /*always_granted=*/true)) {
      return Culprit{Culprit::Kind::kUser, p.owner};
    }
    for (const AccessEntry& e : p.list) {
      if (e.tag == AccessTag::kNamedUser && Fails(e.id, p, want)) {
        return Culprit{Culprit::Kind::kUser, e.id};
      }
    }
    std::vector<int64_t> groups = {p.group};
    for (const AccessEntry& e : p.list) {
      if (e.tag == AccessTag::kNamedGroup) groups.push_back(e.id);
    }
    for (const int64_t group : groups) {
      const std::optional<std::vector<int64_t>>& members =
          accounts_.MembersOf(group);
      if (!members) continue;
      for (const int64_t member : *members) {
        if (Fails(member, p, want))
          return Culprit{Culprit::Kind::kGroup, group};
      }
    }
    if ((p.mode & want) == want) return Culprit{Culprit::Kind::kEveryone, -1};
    return std::nullopt;
  }

 private:
  Accounts& accounts_;
  const Permissions& file_;
  const std::vector<Permissions>& path_;
  const std::vector<Permissions>* reach_;
};

}  // namespace

WriterCheck CheckEntryWriters(Accounts& accounts, const Permissions& dir,
                              int64_t entry_owner, const Permissions& file,
                              const std::vector<Permissions>& path) {
  if (AllMayWrite(accounts, EntryWriters(accounts, dir, entry_owner), file,
                  path)) {
    return {};
  }
  Search search(accounts, file, path, nullptr);
  WriterCheck check{false, std::nullopt};
  if (!dir.sticky) {
    check.who = search.First(dir, kMayChange);
  } else if (search.Fails(dir.owner, dir, kMayChange, true)) {
    check.who = Culprit{Culprit::Kind::kUser, dir.owner};
  } else if (search.Fails(entry_owner, dir, kMayChange)) {
    check.who = Culprit{Culprit::Kind::kUser, entry_owner};
  }
  return check;
}

WriterCheck CheckCopyWriters(Accounts& accounts, const Permissions& copy,
                             const std::vector<Permissions>& copy_path,
                             const Permissions& file,
                             const std::vector<Permissions>& path) {
  if (AllMayWrite(accounts, FileWriters(accounts, copy, copy_path), file,
                  path)) {
    return {};
  }
  Search search(accounts, file, path, &copy_path);
  return {false, search.First(copy, kMayWrite)};
}

}  // namespace nicktool
