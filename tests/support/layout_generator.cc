// SPDX-License-Identifier: MIT
// Layouts drawn from a seed. The weights keep many layouts allowed: about
// half the user files are made for the writers their directories have,
// the others drawn freely; access lists, sticky and set-group-id
// directories, 0701-style modes, links and test accounts as the running
// user each come often enough to be tried hundreds of times in a run.
#include "support/layout_generator.h"

#include <sys/stat.h>

#include "support/layout_draw.h"
#include "support/layout_nodes.h"

namespace nicktool::oracle {

namespace {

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
  layout.user.node = d.Percent(55) ? FileForPathWriters(d, layout, accounts)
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
