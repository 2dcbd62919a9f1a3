// SPDX-License-Identifier: MIT
// Directories and files drawn for layouts.
#include "support/layout_nodes.h"

#include <sys/stat.h>

#include <algorithm>

namespace nicktool::oracle {

namespace {

// Adding, removing or renaming entries takes both bits on the directory; write without search
// gives nothing.
constexpr unsigned kWriteSearch = kWrite | kSearch;

template <typename T>
void AddOnce(std::vector<T>& items, T item) {
  if (std::find(items.begin(), items.end(), item) == items.end()) {
    items.push_back(item);
  }
}

// Keeps one entry for each id: a later call replaces the permissions of an earlier one. A refusal
// can thus be laid over a grant.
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
  // `accounts` must hold at least kNamedAccounts elements, as the loop indexes it without a check.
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
  // A mask equal to the group's bits takes nothing from them. Mode 02750 gives user 7, group 5,
  // mask 5 and other 0; the set-group-id bit has no place in a list.
  list.mask = list.group_obj;
  list.other = node.mode & 7;
  return list;
}

void SetList(Node& node, const PosixAcl& list) {
  // The set-id and sticky bits survive, and the permission bits are derived from the list, so
  // lists should be set through here to keep the mode in step.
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
  // The kernel looks at a named-user entry before any group, so the member named below is held to
  // that entry although the group may write. The owner is left out of the members because the
  // owner's class would be matched first.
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
  // The mask limits the group and the named entries, not the owner or others. For a directory,
  // four of the eleven values drop write (5, 5, 5, 4), and 6 and 4 drop search; for a file, one of
  // four drops write.
  list.mask = directory ? d.From<unsigned>({7, 7, 7, 7, 7, 5, 5, 5, 3, 6, 4})
                        : d.From<unsigned>({6, 6, 6, 4});
  SetList(node, list);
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
  // The owner counts whatever the mode says, since an owner can change the mode. Root is left out
  // because it needs no grant.
  if (dir.owner != 0) AddOnce(writers.users, dir.owner);
  // In a sticky directory, write permission does not let others rename or remove an entry: its
  // owner or the directory's must do it. The group, named and other classes are therefore not
  // consulted.
  if (dir.mode & S_ISVTX) {
    if (entry_owner != 0) AddOnce(writers.users, entry_owner);
    return;
  }
  const PosixAcl list = dir.acl ? *dir.acl : ListOfMode(Node(dir));
  const unsigned mask = list.mask;
  // Group 7 under mask 5 is left without write, so that group is not counted.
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
  // The mask does not apply to others, so their bits are tested as they are.
  if ((list.other & kWriteSearch) == kWriteSearch) writers.everyone = true;
}

// The writers of the directories from the root to the user file and to
// the link.
Writers WritersOfPaths(const Layout& layout) {
  Writers writers;
  std::vector<int> ends = {layout.user.dir};
  if (layout.link) ends.push_back(layout.link->dir);
  for (int end : ends) {
    // The user file's owner is not drawn yet, so 0 stands in and adds nobody. Going up, the
    // directory just handled becomes the entry whose owner matters in the one above.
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
    // The owner and the file's group already have 6 through their own classes, so only the
    // remaining writers need named entries.
    if (user != node.owner) Name(list.users, user, 6);
  }
  for (gid_t group : writers.groups) {
    if (group != node.group) Name(list.groups, group, 6);
  }
  // With no named entries a plain mode says the same, for example 0664 when others get 4; one time
  // in five it is still stored as a list.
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
        // Without a list the mask must follow the group's bits down to 4. With one it stays, so
        // that the named entries keep their write.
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

}  // namespace

// The style ranges are cumulative: 36, 26, 12 and 26 percent. Adding, removing or reordering a
// draw shifts the numbers that later draws get, and so changes the layouts that existing seeds
// give.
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
  // The list comes after the mode is complete because it is built from it.
  if (d.Percent(20)) AddAccessList(d, node, accounts, true);
  return node;
}

// Adds search for all but the owner's class, whose bits are left as drawn. With a list the mask
// needs the bit too, or it would cancel the search given to the group and named entries; an entry
// of 0 gains search but still no write.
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

// Call it once the directories and the link have their final nodes, as the writers are worked out
// from those. The user file's own node is not read.
Node FileForPathWriters(Draw& d, const Layout& layout,
                        const std::vector<TestAccount>& accounts) {
  return FileForWriters(d, WritersOfPaths(layout), accounts);
}

Node FreeFile(Draw& d, const std::vector<TestAccount>& accounts) {
  Node node;
  node.owner = RootOr(d, 25);
  node.group = d.Percent(20) ? 0 : AnyGroup(d);
  // Modes such as 0606 and 0646 give others more than the group, and 0620 lets the group write
  // without reading.
  node.mode = d.From<mode_t>({0600, 0640, 0660, 0660, 0644, 0664, 0666, 0606,
                              0646, 0620, 0662, 0400, 0604});
  if (d.Percent(25)) AddAccessList(d, node, accounts, false);
  return node;
}

uid_t DrawRunner(Draw& d, const Node& file,
                 const std::vector<TestAccount>& accounts) {
  // The owner and the group's members are taken whatever their permissions, and a named user only
  // if the entry has write, with the mask not applied. An account that qualifies twice is listed
  // twice and so drawn more often.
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

void OwnMostInSticky(Draw& d, const Node& dir, Node& entry) {
  // In a sticky directory about 35 percent of entries get the directory's owner, 35 percent root,
  // and 30 percent keep their own. The group is untouched. Along a chain, go from the top down, so
  // that each directory's owner is settled before its entry copies it.
  if ((dir.mode & S_ISVTX) && d.Percent(70)) {
    entry.owner = d.Percent(50) ? dir.owner : 0;
  }
}

}  // namespace nicktool::oracle
