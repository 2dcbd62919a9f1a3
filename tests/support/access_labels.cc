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

// Whether a named-user entry for `uid` refuses one of `perms` through the
// mask.
bool NamedUserRefuses(const PosixAcl& list, uid_t uid, unsigned perms) {
  for (const auto& [id, p] : list.users) {
    if (id == uid && (p & list.mask & perms) != perms) return true;
  }
  return false;
}

}  // namespace

std::string_view LabelText(Label label) {
  static constexpr std::string_view kTexts[] = {
      "a writer of a directory who cannot search the directories above it",
      "a group may write a directory, though a named-user entry refuses one "
      "of its members",
      "others may write and search a directory, though a group or named-user "
      "entry refuses some of them",
      "in a sticky directory, the owner of the entry taken who may not write "
      "the directory",
      "others may write and search a directory, and the file refuses writing "
      "only to root or to you",
      "others may write and search a directory, and an entry of the file "
      "refuses writing to users whom another entry lets write",
      "a writer who may write the file through the link but not by its own "
      "path",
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
  bool shared_dir = false;
  for (const auto& [walk, is_copy] : walks) {
    for (size_t i = 0; i < walk->lookups.size(); ++i) {
      if (!Tried(*walk, i)) continue;
      const int dir = walk->dirs[i];
      const Node& node = NodeOf(layout, dir);
      const PosixAcl list = ListOf(node);
      const bool sticky = node.mode & S_ISVTX;
      if (!sticky && (list.other & kWriteSearch) == kWriteSearch) {
        shared_dir = true;
      }
      for (const AccountFacts& f : facts) {
        const TestAccount* account = AccountOf(accounts, f.uid);
        if (f.uid == runner || f.writes_user || account == nullptr) continue;
        const AccountFacts::PerLookup& per = is_copy ? f.copy : f.user;
        const bool held = per.renamed_held[i] || node.owner == f.uid;
        if (held && !per.renamed[i] && !per.owns[i]) {
          consider(Label::kUnreachedWriter);
        }
        if (per.renamed_held[i] || node.owner == f.uid) continue;
        if (sticky) {
          const Node* entry = EntryNode(layout, dir, walk->lookups[i].name);
          if (entry != nullptr && entry->owner == f.uid) {
            consider(Label::kStickyEntryOwner);
          }
          continue;
        }
        if (NamedUserRefuses(list, f.uid, kWriteSearch) &&
            GroupEntryGrants(list, node.group, *account, kWriteSearch)) {
          consider(Label::kMemberRefused);
        }
        if ((list.other & kWriteSearch) == kWriteSearch) {
          consider(Label::kSharedClassRefused);
        }
      }
    }
  }
  if (shared_dir) {
    // Each entry of the file that refuses writing, judged by the accounts
    // it speaks for (the runner aside): none of them, or only some who may
    // write it by another entry.
    const Node& file = layout.user.node;
    const PosixAcl list = ListOf(file);
    const auto judge = [&](bool refuses, const auto& speaks_for) {
      if (!refuses) return;
      bool any = false, all_write = true;
      for (const AccountFacts& f : facts) {
        const TestAccount* account = AccountOf(accounts, f.uid);
        if (f.uid == runner || account == nullptr || !speaks_for(*account)) {
          continue;
        }
        any = true;
        all_write = all_write && f.writes_user;
      }
      if (!any) {
        consider(Label::kOnlyRootOrYou);
      } else if (all_write) {
        consider(Label::kEntryOverruled);
      }
    };
    judge(!(list.user_obj & kWrite),
          [&](const TestAccount& a) { return a.uid == file.owner; });
    judge(!(list.group_obj & list.mask & kWrite),
          [&](const TestAccount& a) { return InGroup(a, file.group); });
    for (const auto& [id, p] : list.users) {
      judge(!(p & list.mask & kWrite),
            [id](const TestAccount& a) { return a.uid == id; });
    }
    for (const auto& [id, p] : list.groups) {
      judge(!(p & list.mask & kWrite),
            [id](const TestAccount& a) { return InGroup(a, id); });
    }
  }
  for (const AccountFacts& f : facts) {
    if (f.uid != runner && ChangesPath(f.user) && f.writes_user &&
        !f.writes_user_own_path) {
      consider(Label::kLinkOnly);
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
