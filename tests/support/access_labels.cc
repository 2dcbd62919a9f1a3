// SPDX-License-Identifier: MIT
// The labels of refusals the truth does not make, and the features counted,
// read from a layout's description and its trials.
#include "support/access_labels.h"

#include <sys/stat.h>

#include <iterator>

namespace nicktool::oracle {

namespace {

constexpr unsigned kWriteSearch = kWrite | kSearch;

// A root-owned 0755 directory: the layout's root and the one holding it.
const Node kRootNode{0, 0, 0755, {}};

const Node& NodeOf(const Layout& layout, int dir) {
  return dir >= 0 ? layout.dirs[static_cast<size_t>(dir)].node : kRootNode;
}

// The entry `name` of the layout's directory `dir`, or null.
const Node* EntryNode(const Layout& layout, int dir, const std::string& name) {
  for (const Dir& d : layout.dirs) {
    if (d.parent == dir && d.name == name) return &d.node;
  }
  for (const Placed* p : {&layout.user, &layout.copy}) {
    if (p->dir == dir && p->name == name) return &p->node;
  }
  if (layout.link && layout.link->dir == dir && layout.link->name == name) {
    return &layout.link->node;
  }
  return nullptr;
}

// A node's classes as a list (its mode alone where it has none).
PosixAcl ListOf(const Node& node) {
  if (node.acl) return *node.acl;
  PosixAcl list;
  list.user_obj = (node.mode >> 6) & 7;
  list.group_obj = (node.mode >> 3) & 7;
  list.mask = 7;
  list.other = node.mode & 7;
  return list;
}

const TestAccount* AccountOf(const std::vector<TestAccount>& accounts,
                             uint32_t uid) {
  if (uid < kFirstTestId || uid >= kFirstTestId + accounts.size()) {
    return nullptr;
  }
  return &accounts[uid - kFirstTestId];
}

// Whether a group entry of `list` (the owning group's, for a node of group
// `group`, or a named one) that `account` is in grants all of `perms`
// through the mask.
bool GroupEntryGrants(const PosixAcl& list, gid_t group,
                      const TestAccount& account, unsigned perms) {
  if (InGroup(account, group) &&
      (list.group_obj & list.mask & perms) == perms) {
    return true;
  }
  for (const auto& [id, p] : list.groups) {
    if (InGroup(account, id) && (p & list.mask & perms) == perms) return true;
  }
  return false;
}

}  // namespace

std::string_view LabelText(Label label) {
  static constexpr std::string_view kTexts[] = {
      "a writer of a directory who cannot search the directories above it",
      "a writer who may write the file through the link but not by its own "
      "path",
      "a directory others may change that you may pass through but not read",
      "a copy whose owner may not write the user file",
      "no label explains it",
  };
  static_assert(std::size(kTexts) == static_cast<size_t>(Label::kCount) + 1);
  return kTexts[static_cast<size_t>(label)];
}

std::optional<Label> ExplainRefusal(const Layout& layout,
                                    const TruthTrials& truth,
                                    const std::vector<AccountFacts>& facts,
                                    const std::vector<TestAccount>& accounts,
                                    uid_t runner, bool restore) {
  std::optional<Label> best;
  const auto consider = [&best](Label label) {
    if (!best || label < *best) best = label;
  };
  std::vector<std::pair<const PathWalk*, bool>> walks = {
      {&truth.user_walk(), false}};
  if (restore) walks.emplace_back(&truth.copy_walk(), true);
  // Someone who may change a directory of a walk though they cannot reach
  // it (a descriptor held keeps it): they count.
  for (const auto& [walk, is_copy] : walks) {
    for (size_t i = 0; i < walk->lookups.size(); ++i) {
      if (!Tried(*walk, i)) continue;
      const Node& node = NodeOf(layout, walk->dirs[i]);
      for (const AccountFacts& f : facts) {
        const TestAccount* account = AccountOf(accounts, f.uid);
        if (f.uid == runner || f.writes_user || account == nullptr) continue;
        const AccountFacts::PerLookup& per = is_copy ? f.copy : f.user;
        const bool held = per.renamed_held[i] || node.owner == f.uid;
        if (held && !per.renamed[i] && !per.owns[i]) {
          consider(Label::kUnreachedWriter);
        }
      }
    }
  }
  for (const AccountFacts& f : facts) {
    if (f.uid != runner && ChangesPath(f.user) && f.writes_user &&
        !f.writes_user_own_path) {
      consider(Label::kLinkOnly);
    }
  }
  // The runner may pass a directory of a walk but not list its names, and
  // someone else may change them: a name that differs only in case cannot
  // be ruled out there.
  for (const AccountFacts& f : facts) {
    if (f.uid != runner) continue;
    for (const auto& [walk, is_copy] : walks) {
      const AccountFacts::PerLookup& per = is_copy ? f.copy : f.user;
      for (size_t i = 0; i < walk->lookups.size(); ++i) {
        if (!Tried(*walk, i) || per.lists_held[i]) continue;
        const Node& node = NodeOf(layout, walk->dirs[i]);
        if ((node.owner != 0 && node.owner != runner) ||
            (node.mode & 022) != 0) {
          consider(Label::kPassOnlyShared);
        }
      }
    }
  }
  // The copy's owner may give themselves write on it at any time.
  if (restore) {
    for (const AccountFacts& f : facts) {
      if (f.uid != runner && f.uid == layout.copy.node.owner &&
          !f.writes_user) {
        consider(Label::kCopyOwner);
      }
    }
  }
  return best;
}

std::string_view FeatureText(Feature feature) {
  static constexpr std::string_view kTexts[] = {
      "a directory list with a named writer",
      "a mask that removes write",
      "a named-user entry refusing a group member",
      "a sticky directory with others' entries",
      "a 0701-style split of group and others",
      "a set-group-id directory",
      "a link from another directory",
      "a --restore copy in another directory",
      "a test account as the running user",
  };
  static_assert(std::size(kTexts) == static_cast<size_t>(Feature::kCount));
  return kTexts[static_cast<size_t>(feature)];
}

std::vector<Feature> FeaturesOf(const Layout& layout, const PathWalk& user_walk,
                                const std::vector<TestAccount>& accounts,
                                uid_t runner) {
  bool has[static_cast<int>(Feature::kCount)] = {};
  const auto set = [&has](Feature f) { has[static_cast<int>(f)] = true; };
  // A named-user entry refusing `perms` to a member of a group entry that
  // grants them, and a mask taking write from an entry that has it.
  const auto lists = [&](const Node& node, unsigned perms) {
    if (!node.acl) return;
    const PosixAcl& list = *node.acl;
    for (const auto& [id, p] : list.users) {
      const TestAccount* account = AccountOf(accounts, id);
      if (account != nullptr && (p & list.mask & perms) != perms &&
          GroupEntryGrants(list, node.group, *account, perms)) {
        set(Feature::kNamedUserRefusesMember);
      }
    }
    bool write_in_group_class = list.group_obj & kWrite;
    for (const auto& entries : {list.users, list.groups}) {
      for (const auto& [id, p] : entries) {
        if (p & kWrite) write_in_group_class = true;
        if (perms == kWriteSearch && (p & list.mask & perms) == perms) {
          set(Feature::kNamedWriter);
        }
      }
    }
    if (write_in_group_class && !(list.mask & kWrite)) {
      set(Feature::kMaskRemovesWrite);
    }
  };
  for (size_t i = 0; i < user_walk.lookups.size(); ++i) {
    const int dir = user_walk.dirs[i];
    if (!Tried(user_walk, i) || dir == kHolder) continue;
    const Node& node = NodeOf(layout, dir);
    lists(node, kWriteSearch);
    const PosixAcl list = ListOf(node);
    const unsigned group_class =
        node.acl ? list.group_obj & list.mask : list.group_obj;
    if (list.other & ~group_class & kWriteSearch) {
      set(Feature::kGroupOthersSplit);
    }
    if (node.mode & S_ISGID) set(Feature::kSetGroupId);
    const Node* entry = EntryNode(layout, dir, user_walk.lookups[i].name);
    if ((node.mode & S_ISVTX) && entry != nullptr &&
        entry->owner != node.owner) {
      set(Feature::kStickyOthersEntry);
    }
  }
  lists(layout.user.node, kWrite);
  if (layout.link) set(Feature::kLink);
  if (layout.copy.dir != layout.user.dir) set(Feature::kCopyElsewhere);
  if (runner != 0) set(Feature::kAccountRuns);
  std::vector<Feature> features;
  for (int f = 0; f < static_cast<int>(Feature::kCount); ++f) {
    if (has[f]) features.push_back(static_cast<Feature>(f));
  }
  return features;
}

}  // namespace nicktool::oracle
