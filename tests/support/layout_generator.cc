// SPDX-License-Identifier: MIT
// Layouts drawn from a seed. The weights keep many layouts allowed: about
// half the user files are made for the writers their directories have,
// the others drawn freely; access lists, sticky and set-group-id
// directories, 0701-style modes, links and test accounts as the running
// user each come often enough to be tried hundreds of times in a run.
#include "support/layout_generator.h"

#include <sys/stat.h>

#include <algorithm>
#include <initializer_list>

namespace nicktool::oracle {

namespace {

// splitmix64: the same numbers on every machine and library. (Two draws
// are never arguments of one call: their order would be the compiler's.)
class Draw {
 public:
  explicit Draw(uint64_t seed) : state_(seed ^ 0x6E69636B746F6F6CULL) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int Below(size_t n) { return static_cast<int>(Next() % n); }
  bool Percent(int p) { return Below(100) < p; }
  template <typename T>
  T From(std::initializer_list<T> items) {
    return items.begin()[Below(items.size())];
  }
  template <typename T>
  T From(const std::vector<T>& items) {
    return items[static_cast<size_t>(Below(items.size()))];
  }

 private:
  uint64_t state_;
};

// The accounts and groups the layouts name: the first nine.
constexpr int kNamedAccounts = 9;
constexpr unsigned kWriteSearch = kWrite | kSearch;

uid_t AnyUser(Draw& d) { return TestUid(1 + d.Below(kNamedAccounts)); }
gid_t AnyGroup(Draw& d) { return TestGid(1 + d.Below(kNamedAccounts)); }
uid_t RootOr(Draw& d, int root_percent) {
  return d.Percent(root_percent) ? 0 : AnyUser(d);
}
// An account's own group has its number; root's is 0.
gid_t OwnGroup(uid_t uid) { return static_cast<gid_t>(uid); }

template <typename T>
void AddOnce(std::vector<T>& items, T item) {
  if (std::find(items.begin(), items.end(), item) == items.end()) {
    items.push_back(item);
  }
}

void Name(std::vector<std::pair<uint32_t, unsigned>>& entries, uint32_t id,
          unsigned perms) {
  for (auto& entry : entries) {
    if (entry.first == id) {
      entry.second = perms;
      return;
    }
  }
  entries.emplace_back(id, perms);
}

// The named accounts in `group`, but `except`.
std::vector<uid_t> Members(const std::vector<TestAccount>& accounts,
                           gid_t group, uid_t except) {
  std::vector<uid_t> members;
  for (int n = 0; n < kNamedAccounts; ++n) {
    const TestAccount& account = accounts[static_cast<size_t>(n)];
    if (account.uid != except && InGroup(account, group)) {
      members.push_back(account.uid);
    }
  }
  return members;
}

// The list that stands for `node`'s mode alone.
PosixAcl ListOfMode(const Node& node) {
  PosixAcl list;
  list.user_obj = (node.mode >> 6) & 7;
  list.group_obj = (node.mode >> 3) & 7;
  list.mask = list.group_obj;
  list.other = node.mode & 7;
  return list;
}

void SetList(Node& node, const PosixAcl& list) {
  node.mode = (node.mode & 07000) | ModeBitsOf(list);
  node.acl = list;
}

// Gives `node` an access list: its mode's classes, one to three named
// entries, often a group entry that may write with a named-user entry
// refusing one of its members, and a mask that sometimes takes write away.
void AddAccessList(Draw& d, Node& node,
                   const std::vector<TestAccount>& accounts, bool directory) {
  PosixAcl list = ListOfMode(node);
  const unsigned all = directory ? 7 : 6;
  const unsigned no_write = directory ? 5 : 4;
  for (int i = 0, n = 1 + d.Below(3); i < n; ++i) {
    const unsigned perms = d.From<unsigned>(
        {all, all, all, no_write, no_write, 0, directory ? 3u : 2u});
    if (d.Percent(50)) {
      Name(list.users, AnyUser(d), perms);
    } else {
      Name(list.groups, AnyGroup(d), perms);
    }
  }
  if (d.Percent(45)) {
    gid_t group = node.group;
    if (!list.groups.empty() && d.Percent(50)) {
      auto& entry =
          list.groups[static_cast<size_t>(d.Below(list.groups.size()))];
      entry.second = all;
      group = entry.first;
    } else {
      list.group_obj = all;
    }
    const std::vector<uid_t> members = Members(accounts, group, node.owner);
    if (!members.empty()) {
      const uid_t member = d.From(members);
      Name(list.users, member,
           directory ? d.From<unsigned>({5, 5, 1, 0})
                     : d.From<unsigned>({4, 0}));
    }
  }
  list.mask = directory ? d.From<unsigned>({7, 7, 7, 7, 7, 5, 5, 5, 3, 6, 4})
                        : d.From<unsigned>({6, 6, 6, 4});
  SetList(node, list);
}

Node DrawDirectory(Draw& d, const std::vector<TestAccount>& accounts) {
  Node node;
  const int style = d.Below(100);
  if (style < 36) {  // only its owner may change it
    node.owner = RootOr(d, 50);
    node.group = d.Percent(40)   ? 0
                 : d.Percent(50) ? OwnGroup(node.owner)
                                 : AnyGroup(d);
    node.mode = d.From<mode_t>({0755, 0755, 0755, 0711, 0750, 0700, 0751});
  } else if (style < 62) {  // a group's
    node.owner = RootOr(d, 30);
    node.group = AnyGroup(d);
    node.mode =
        d.From<mode_t>({0775, 0775, 02775, 0770, 02770, 01775, 03775, 01770});
  } else if (style < 74) {  // everyone's
    node.owner = RootOr(d, 40);
    node.group = d.Percent(30) ? 0 : AnyGroup(d);
    node.mode = d.From<mode_t>({01777, 01777, 0777, 0773, 01733});
  } else {  // others get what the group does not
    node.owner = RootOr(d, 40);
    node.group = AnyGroup(d);
    node.mode =
        d.From<mode_t>({0701, 0705, 0757, 01757, 0717, 0745, 0701, 0757});
  }
  if (d.Percent(25)) node.mode |= S_ISGID;
  if (d.Percent(20)) AddAccessList(d, node, accounts, true);
  return node;
}

// Lets every class search `node`: the group's, the others' and every named
// entry gets x.
void OpenForSearch(Node& node) {
  if (!node.acl) {
    node.mode |= 011;
    return;
  }
  PosixAcl list = *node.acl;
  list.group_obj |= kSearch;
  list.mask |= kSearch;
  list.other |= kSearch;
  for (auto& entry : list.users) entry.second |= kSearch;
  for (auto& entry : list.groups) entry.second |= kSearch;
  SetList(node, list);
}

// Most directories that the walks pass through (not the last of each) are
// made searchable by everyone: a writer of a deeper directory who cannot
// reach it is rare on a real system, and kept for some of them.
void OpenMostPassages(Draw& d, Layout& layout) {
  std::vector<int> ends = {layout.user.dir, layout.copy.dir};
  if (layout.link) ends.push_back(layout.link->dir);
  std::vector<bool> passed(layout.dirs.size(), false);
  for (int end : ends) {
    for (int dir = layout.dirs[end].parent; dir != kRootDir;
         dir = layout.dirs[dir].parent) {
      passed[static_cast<size_t>(dir)] = true;
    }
  }
  for (size_t i = 0; i < passed.size(); ++i) {
    if (passed[i] && d.Percent(92)) OpenForSearch(layout.dirs[i].node);
  }
}

// Who the generator takes for the writers of the user file's directories,
// for drawing a file they may all write; the truth is the kernel's, not
// this.
struct Writers {
  std::vector<uid_t> users;
  std::vector<gid_t> groups;
  bool everyone = false;
};

void AddWriters(const Node& dir, uid_t entry_owner, Writers& writers) {
  if (dir.owner != 0) AddOnce(writers.users, dir.owner);
  if (dir.mode & S_ISVTX) {
    if (entry_owner != 0) AddOnce(writers.users, entry_owner);
    return;
  }
  const PosixAcl list = dir.acl ? *dir.acl : ListOfMode(Node(dir));
  const unsigned mask = list.mask;
  if ((list.group_obj & mask & kWriteSearch) == kWriteSearch && dir.group) {
    AddOnce(writers.groups, dir.group);
  }
  for (const auto& [id, perms] : list.users) {
    if ((perms & mask & kWriteSearch) == kWriteSearch) {
      AddOnce(writers.users, static_cast<uid_t>(id));
    }
  }
  for (const auto& [id, perms] : list.groups) {
    if ((perms & mask & kWriteSearch) == kWriteSearch) {
      AddOnce(writers.groups, static_cast<gid_t>(id));
    }
  }
  if ((list.other & kWriteSearch) == kWriteSearch) writers.everyone = true;
}

// The writers of the directories from the root to the user file and to
// the link.
Writers WritersOfPaths(const Layout& layout) {
  Writers writers;
  std::vector<int> ends = {layout.user.dir};
  if (layout.link) ends.push_back(layout.link->dir);
  for (int end : ends) {
    uid_t entry_owner = end == layout.user.dir ? 0 : layout.link->node.owner;
    for (int d = end; d != kRootDir; d = layout.dirs[d].parent) {
      AddWriters(layout.dirs[d].node, entry_owner, writers);
      entry_owner = layout.dirs[d].node.owner;
    }
  }
  return writers;
}

// A user file that `writers` may all write, now and then with one class
// refused.
Node FileForWriters(Draw& d, const Writers& writers,
                    const std::vector<TestAccount>& accounts) {
  Node node;
  node.owner = !writers.users.empty() && d.Percent(60) ? d.From(writers.users)
                                                       : RootOr(d, 40);
  node.group = !writers.groups.empty() ? d.From(writers.groups)
               : d.Percent(50)         ? OwnGroup(node.owner)
                                       : AnyGroup(d);
  PosixAcl list;
  list.user_obj = 6;
  list.group_obj = 6;
  list.mask = 6;
  list.other = writers.everyone ? 6 : d.From<unsigned>({0, 4, 4});
  for (uid_t user : writers.users) {
    if (user != node.owner) Name(list.users, user, 6);
  }
  for (gid_t group : writers.groups) {
    if (group != node.group) Name(list.groups, group, 6);
  }
  if (list.users.empty() && list.groups.empty() && d.Percent(80)) {
    node.mode = 0660 | list.other;
  } else {
    SetList(node, list);
  }
  if (d.Percent(15)) {
    PosixAcl changed = node.acl ? *node.acl : ListOfMode(node);
    switch (d.Below(3)) {
      case 0:  // the group may only read
        changed.group_obj = 4;
        if (!node.acl) changed.mask = 4;
        break;
      case 1: {  // a member of the file's group refused by an entry
        const std::vector<uid_t> members =
            Members(accounts, node.group, node.owner);
        if (!members.empty()) Name(changed.users, d.From(members), 4);
        break;
      }
      default:  // others may only read
        changed.other = 4;
        break;
    }
    SetList(node, changed);
  }
  return node;
}

Node FreeFile(Draw& d, const std::vector<TestAccount>& accounts) {
  Node node;
  node.owner = RootOr(d, 25);
  node.group = d.Percent(20) ? 0 : AnyGroup(d);
  node.mode = d.From<mode_t>({0600, 0640, 0660, 0660, 0644, 0664, 0666, 0606,
                              0646, 0620, 0662, 0400, 0604});
  if (d.Percent(25)) AddAccessList(d, node, accounts, false);
  return node;
}

// An account likely to read and write the user file (the trial decides).
uid_t DrawRunner(Draw& d, const Node& file,
                 const std::vector<TestAccount>& accounts) {
  std::vector<uid_t> candidates;
  if (file.owner != 0) candidates.push_back(file.owner);
  for (uid_t member : Members(accounts, file.group, file.owner)) {
    candidates.push_back(member);
  }
  if (file.acl) {
    for (const auto& [id, perms] : file.acl->users) {
      if (perms & kWrite) candidates.push_back(static_cast<uid_t>(id));
    }
  }
  return candidates.empty() ? AnyUser(d) : d.From(candidates);
}

// An entry of a sticky directory is mostly the directory owner's or root's:
// one whose owner may not write the directory is rare.
void OwnMostInSticky(Draw& d, const Node& dir, Node& entry) {
  if ((dir.mode & S_ISVTX) && d.Percent(70)) {
    entry.owner = d.Percent(50) ? dir.owner : 0;
  }
}

int AddDir(Layout& layout, const std::string& name, int parent,
           const Node& node) {
  layout.dirs.push_back({name, parent, node});
  return static_cast<int>(layout.dirs.size()) - 1;
}

// The typed path's directory or one above it, or absolute paths. Not the
// directory of a link whose relative target climbs out through more than
// one directory: the walk would leave the one above only by "..".
int DrawStart(Draw& d, const Layout& layout, int absolute_percent) {
  if (d.Percent(absolute_percent)) return kAbsolute;
  std::vector<int> chain;
  for (int dir = layout.link ? layout.link->dir : layout.user.dir;;
       dir = layout.dirs[dir].parent) {
    chain.push_back(dir);
    if (dir == kRootDir) break;
  }
  if (layout.link && !layout.link_absolute && chain.size() > 2) {
    chain.erase(chain.begin());
  }
  return d.From(chain);
}

// One of behaviour.md's "Layouts that work", with nicktool-t1 as the board
// account bbs (group nicktool-g1), nicktool-t2 as the sysop (in bbs) and
// nicktool-t3 as a second board account (in bbs); run by root or the
// sysop, under a root-owned directory or not, by an absolute or a relative
// path; the copy the runner's own or one like the user file.
Layout WorkingLayout(uint64_t seed, Draw& d) {
  constexpr uid_t kBoard = TestUid(1), kSysop = TestUid(2),
                  kSecondBoard = TestUid(3);
  constexpr gid_t kBbs = TestGid(1);
  Layout layout;
  layout.seed = seed;
  const int top = d.Percent(50)
                      ? AddDir(layout, "a", kRootDir, {0, 0, 0755, {}})
                      : kRootDir;
  const Node board_file{kBoard, kBbs, 0660, {}};
  Node file = board_file;
  Node dir;
  switch ((seed / 20) % 5) {
    case 0:
      layout.works = "bbs:bbs 2775 with USER.BBS bbs:bbs 0660";
      dir = {kBoard, kBbs, 02775, {}};
      break;
    case 1:
      layout.works = "bbs:bbs 0755 with a file owned by bbs";
      dir = {kBoard, kBbs, 0755, {}};
      file.mode = d.From<mode_t>({0600, 0640, 0644, 0660});
      break;
    case 2:
      layout.works = "a sysop's own directory, the board's group-writable file";
      dir = {kSysop, OwnGroup(kSysop), 0755, {}};
      break;
    case 3:
      layout.works = "root:bbs 2775, a second board account's 0660 file";
      dir = {0, kBbs, 02775, {}};
      file.owner = kSecondBoard;
      break;
    default:
      layout.works = "the board account's link to its own group-writable file";
      dir = {kBoard, kBbs, 02775, {}};
      break;
  }
  layout.user = {AddDir(layout, "b", top, dir), "USER.BBS", file};
  if ((seed / 20) % 5 == 4) {
    const int link_dir =
        AddDir(layout, "l", kRootDir, {kBoard, kBbs, 0755, {}});
    layout.link = Placed{link_dir, "LINK.BBS", {kBoard, kBbs, 0777, {}}};
    layout.link_absolute = d.Percent(50);
  }
  // The sysop runs it where the group may write the file.
  layout.runner = (file.mode & 020) && d.Percent(50) ? kSysop : 0;
  layout.copy = {layout.user.dir, "COPY.BBS",
                 d.Percent(50)
                     ? Node{layout.runner, OwnGroup(layout.runner), 0600, {}}
                     : file};
  layout.start = DrawStart(d, layout, 50);
  return layout;
}

}  // namespace

Layout GenerateLayout(uint64_t seed, const std::vector<TestAccount>& accounts) {
  Draw d(seed);
  if (seed % 20 == 0) return WorkingLayout(seed, d);
  Layout layout;
  layout.seed = seed;
  const int depth = d.From<int>({1, 1, 1, 2, 2, 2, 3, 3, 3, 4});
  for (int i = 0; i < depth; ++i) {
    AddDir(layout, std::string(1, static_cast<char>('a' + i)),
           i == 0 ? kRootDir : i - 1, DrawDirectory(d, accounts));
  }
  for (int i = 1; i < depth; ++i) {
    OwnMostInSticky(d, layout.dirs[static_cast<size_t>(i - 1)].node,
                    layout.dirs[static_cast<size_t>(i)].node);
  }
  layout.user = {depth - 1, "USER.BBS", {}};
  if (d.Percent(30)) {  // a link from another directory
    int parent = kRootDir;
    for (int i = 0, n = d.Percent(40) ? 2 : 1; i < n; ++i) {
      parent = AddDir(layout, i == 0 ? "l" : "m", parent,
                      DrawDirectory(d, accounts));
    }
    const uid_t owner =
        d.Percent(50) ? layout.dirs[parent].node.owner : RootOr(d, 40);
    layout.link =
        Placed{parent, "LINK.BBS", {owner, OwnGroup(owner), 0777, {}}};
    OwnMostInSticky(d, layout.dirs[static_cast<size_t>(parent)].node,
                    layout.link->node);
    layout.link_absolute = d.Percent(50);
  }
  const int place = d.Below(100);
  if (place < 40) {
    layout.copy.dir = layout.user.dir;
  } else if (place < 65 && depth > 1) {
    layout.copy.dir = d.Below(static_cast<size_t>(depth - 1));
  } else {
    const int parent =
        layout.link && d.Percent(50) ? layout.link->dir : kRootDir;
    layout.copy.dir = AddDir(layout, "k", parent, DrawDirectory(d, accounts));
  }
  layout.copy.name = "COPY.BBS";
  OpenMostPassages(d, layout);
  layout.start = DrawStart(d, layout, 45);
  layout.user.node = d.Percent(55)
                         ? FileForWriters(d, WritersOfPaths(layout), accounts)
                         : FreeFile(d, accounts);
  OwnMostInSticky(d, layout.dirs[static_cast<size_t>(layout.user.dir)].node,
                  layout.user.node);
  if (d.Percent(25)) layout.runner = DrawRunner(d, layout.user.node, accounts);
  const int copy_kind = d.Below(100);
  if (copy_kind < 60) {
    Node& copy = layout.copy.node;
    copy.owner = layout.runner != 0 ? layout.runner : RootOr(d, 60);
    copy.group = OwnGroup(copy.owner);
    copy.mode = d.From<mode_t>({0600, 0640, 0644, 0600});
  } else if (copy_kind < 80) {
    layout.copy.node = layout.user.node;
  } else {
    layout.copy.node = FreeFile(d, accounts);
  }
  return layout;
}

}  // namespace nicktool::oracle
