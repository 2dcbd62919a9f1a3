// SPDX-License-Identifier: MIT
// The truth about a layout from kernel trials, and the labels and features
// read from the layout itself.
#include "support/access_truth.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <set>

namespace nicktool::oracle {

namespace {

constexpr unsigned kWriteSearch = kWrite | kSearch;

std::string Join(const std::string& a, const std::string& b) {
  return a.empty() || a.back() == '/' ? a + b : a + "/" + b;
}

std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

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

// Whether every test account in `group` is `runner` (none is in root's).
bool OnlyRunnerIn(const std::vector<TestAccount>& accounts, gid_t group,
                  uid_t runner) {
  for (const TestAccount& account : accounts) {
    if (account.uid != runner && InGroup(account, group)) return false;
  }
  return true;
}

bool Any(const std::vector<bool>& items) {
  for (bool item : items) {
    if (item) return true;
  }
  return false;
}

// Whether the trials are made for lookup `i`: a name in a directory of the
// layout or the one holding it (a ".." lookup's directory has its named
// lookups too).
bool Tried(const PathWalk& walk, size_t i) {
  return walk.dirs[i] != kOutside && walk.lookups[i].name != "..";
}

bool ChangesPath(const AccountFacts::PerLookup& per) {
  return Any(per.renamed) || Any(per.owns);
}

}  // namespace

TruthTrials::TruthTrials(const Layout& layout, const std::string& root,
                         std::string* why)
    : root_(root) {
  const std::string start = StartPath(layout, root);
  start_ = HeldFd(open(start.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  user_.lookups = LookupsOf(start, TypedUserPath(layout, root), why);
  if (user_.lookups.empty()) return;
  copy_.lookups = LookupsOf(start, TypedCopyPath(layout, root), why);
  if (copy_.lookups.empty()) return;
  std::map<std::string, int> dirs = {{root, kRootDir}, {Parent(root), kHolder}};
  for (size_t i = 0; i < layout.dirs.size(); ++i) {
    dirs[Join(root, DirPath(layout, static_cast<int>(i)))] =
        static_cast<int>(i);
  }
  for (PathWalk* walk : {&user_, &copy_}) {
    std::set<std::string> named_in, up_in;
    for (const Lookup& lookup : walk->lookups) {
      const auto found = dirs.find(lookup.dir_absolute);
      walk->dirs.push_back(found == dirs.end() ? kOutside : found->second);
      (lookup.name == ".." ? up_in : named_in).insert(lookup.dir_absolute);
    }
    // A directory the walk only leaves by ".." has no entry the walk takes;
    // the layouts keep clear of it, as the rule's terms leave it open.
    for (const std::string& dir : up_in) {
      if (!named_in.contains(dir)) {
        *why = "the walk only leaves " + dir + " by ..";
        return;
      }
    }
    Plan(*walk);
  }
  const int base = start_.get();
  trials_.push_back({TrialKind::kWrite, base, TypedUserPath(layout, root)});
  trials_.push_back({TrialKind::kWrite, base, CanonicalUserPath(layout, root)});
  trials_.push_back({TrialKind::kRead, base, TypedUserPath(layout, root)});
  trials_.push_back({TrialKind::kWrite, base, TypedCopyPath(layout, root)});
}

void TruthTrials::Plan(const PathWalk& walk) {
  for (size_t i = 0; i < walk.lookups.size(); ++i) {
    if (!Tried(walk, i)) continue;
    const Lookup& lookup = walk.lookups[i];
    held_.emplace_back(
        open(lookup.dir_absolute.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    // By the walk's own way from the start, and by the directory's absolute
    // path: whichever the account can take.
    for (const std::string& dir : {lookup.dir, lookup.dir_absolute}) {
      trials_.push_back(
          {TrialKind::kRename, start_.get(), Join(dir, lookup.name)});
      trials_.push_back({TrialKind::kOwn, start_.get(), dir});
    }
    trials_.push_back({TrialKind::kRename, held_.back().get(), lookup.name});
  }
}

AccountFacts TruthTrials::Read(uid_t uid,
                               const std::vector<bool>& results) const {
  AccountFacts facts;
  facts.uid = uid;
  size_t at = 0;
  const auto next = [&] { return at < results.size() && results[at++]; };
  for (const auto& [walk, per] :
       {std::pair{&user_, &facts.user}, std::pair{&copy_, &facts.copy}}) {
    for (size_t i = 0; i < walk->lookups.size(); ++i) {
      const bool tried = Tried(*walk, i);
      bool renamed = false, owns = false;
      for (int way = 0; tried && way < 2; ++way) {
        renamed = next() || renamed;
        owns = next() || owns;
      }
      per->renamed.push_back(renamed);
      per->owns.push_back(owns);
      per->renamed_held.push_back(tried && next());
    }
  }
  facts.writes_user = next();
  facts.writes_user_own_path = next();
  facts.reads_user = next();
  facts.writes_copy = next();
  return facts;
}

std::string TruthTrials::Changes(const AccountFacts& facts, bool copy) const {
  const PathWalk& walk = copy ? copy_ : user_;
  const AccountFacts::PerLookup& per = copy ? facts.copy : facts.user;
  const auto shown = [&](const std::string& dir) {
    if (dir.starts_with(root_)) return "ROOT" + dir.substr(root_.size());
    return dir == Parent(root_) ? std::string("ROOT/..") : dir;
  };
  std::string text;
  for (size_t i = 0; i < walk.lookups.size(); ++i) {
    const Lookup& lookup = walk.lookups[i];
    if (per.renamed[i]) {
      text += (text.empty() ? "" : ", ") + std::string("renames ") +
              lookup.name + " in " + shown(lookup.dir_absolute);
    }
    if (per.owns[i]) {
      text += (text.empty() ? "" : ", ") + std::string("owns ") +
              shown(lookup.dir_absolute);
    }
  }
  return text;
}

Decision Decide(const TruthTrials& truth,
                const std::vector<AccountFacts>& facts, uid_t runner,
                bool restore) {
  for (const AccountFacts& f : facts) {
    if (f.uid == runner || f.writes_user) continue;
    std::string could = truth.Changes(f, false);
    if (restore) {
      const std::string copy = truth.Changes(f, true);
      if (!copy.empty()) {
        could += (could.empty() ? "" : "; ") + ("of the copy's path: " + copy);
      }
      if (f.writes_copy) {
        could += (could.empty() ? "" : "; ") + std::string("writes the copy");
      }
    }
    if (!could.empty()) {
      return {true, UserName(f.uid) + " " + could +
                        ", and cannot write the user file"};
    }
  }
  return {};
}

std::string_view LabelText(Label label) {
  switch (label) {
    case Label::kUnreachedWriter:
      return "a writer of a directory who cannot search the directories "
             "above it";
    case Label::kMemberRefused:
      return "a group may write a directory, though a named-user entry "
             "refuses one of its members";
    case Label::kSharedClassRefused:
      return "others may write and search a directory, though a group or "
             "named-user entry refuses some of them";
    case Label::kStickyEntryOwner:
      return "in a sticky directory, the owner of the entry taken who may "
             "not write the directory";
    case Label::kOnlyRootOrYou:
      return "others may write and search a directory, and the file refuses "
             "writing only to root or to you";
    case Label::kLinkOnly:
      return "a writer who may write the file through the link but not by "
             "its own path";
    case Label::kCount:
      break;
  }
  return "no label explains it";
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
    const Node& file = layout.user.node;
    const PosixAcl list = ListOf(file);
    bool refuses_only_root_or_you =
        (file.owner == 0 || file.owner == runner) && !(list.user_obj & kWrite);
    if (!(list.group_obj & list.mask & kWrite) &&
        OnlyRunnerIn(accounts, file.group, runner)) {
      refuses_only_root_or_you = true;
    }
    for (const auto& [id, p] : list.users) {
      if ((id == 0 || id == runner) && !(p & list.mask & kWrite)) {
        refuses_only_root_or_you = true;
      }
    }
    for (const auto& [id, p] : list.groups) {
      if (OnlyRunnerIn(accounts, id, runner) && !(p & list.mask & kWrite)) {
        refuses_only_root_or_you = true;
      }
    }
    if (refuses_only_root_or_you) consider(Label::kOnlyRootOrYou);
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
  switch (feature) {
    case Feature::kNamedWriter:
      return "a directory list with a named writer";
    case Feature::kMaskRemovesWrite:
      return "a mask that removes write";
    case Feature::kNamedUserRefusesMember:
      return "a named-user entry refusing a group member";
    case Feature::kStickyOthersEntry:
      return "a sticky directory with others' entries";
    case Feature::kGroupOthersSplit:
      return "a 0701-style split of group and others";
    case Feature::kSetGroupId:
      return "a set-group-id directory";
    case Feature::kLink:
      return "a link from another directory";
    case Feature::kCopyElsewhere:
      return "a --restore copy in another directory";
    case Feature::kAccountRuns:
      return "a test account as the running user";
    case Feature::kCount:
      break;
  }
  return "";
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
