// SPDX-License-Identifier: MIT
// Layouts for the access tests: their paths, made on disk, described.
#include "support/access_layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "support/subprocess.h"
#include "support/test_accounts.h"

namespace nicktool::oracle {

namespace {

// An empty side adds nothing, not even a slash, so a root joined with the root directory's empty
// path stays as it was.
std::string Join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a.back() == '/' ? a + b : a + "/" + b;
}

// The names from `from` (an ancestor) down to `dir`.
std::string PathBelow(const Layout& layout, int dir, int from) {
  // Climbs the parent links and puts each name in front: with "b" inside "a", the path grows from
  // "b" to "a/b". The climb stops only at `from`, so `from` must be `dir` itself (giving an empty
  // path) or one of its ancestors.
  std::string path;
  for (int d = dir; d != from; d = layout.dirs[d].parent) {
    path = Join(layout.dirs[d].name, path);
  }
  return path;
}

// `name` in `dir`, relative to the start where it lies below it.
std::string PathFromStart(const Layout& layout, const std::string& root,
                          int dir, const std::string& name) {
  // A directory counts as below itself, so a file in the start directory is typed as its bare
  // name. One beside or above the start gets the path through `root`, never one with "..".
  if (layout.start != kAbsolute && IsUnder(layout, dir, layout.start)) {
    return Join(PathBelow(layout, dir, layout.start), name);
  }
  return Join(Join(root, DirPath(layout, dir)), name);
}

// Reads errno, so it must be called straight after the failed call. The constant false lets
// callers return its result directly.
bool Fail(std::string* why, const std::string& what, const std::string& path) {
  *why = what + " " + path + ": " + std::strerror(errno);
  return false;
}

// Owner first, then mode, then access list: a change of owner may clear set-id bits, and a chmod
// after the list would rewrite the list's mask.
bool Apply(const std::string& path, const Node& node, bool is_link,
           std::string* why) {
  if (lchown(path.c_str(), node.owner, node.group) != 0) {
    return Fail(why, "lchown", path);
  }
  // chmod follows links, so going on would change the mode of the user file instead of the link.
  if (is_link) return true;
  if (chmod(path.c_str(), node.mode) != 0) return Fail(why, "chmod", path);
  if (node.acl && !SetPosixAcl(path, *node.acl)) {
    return Fail(why, "setting the access list of", path);
  }
  return true;
}

}  // namespace

std::string DirPath(const Layout& layout, int dir) {
  return dir == kRootDir ? "" : PathBelow(layout, dir, kRootDir);
}

// The test for `ancestor` comes before the one for the root, so every directory is under kRootDir
// and under itself.
bool IsUnder(const Layout& layout, int dir, int ancestor) {
  for (int d = dir;; d = layout.dirs[d].parent) {
    if (d == ancestor) return true;
    if (d == kRootDir) return false;
  }
}

std::string StartPath(const Layout& layout, const std::string& root) {
  return layout.start == kAbsolute ? "/"
                                   : Join(root, DirPath(layout, layout.start));
}

std::string TypedUserPath(const Layout& layout, const std::string& root) {
  const Placed& named = layout.link ? *layout.link : layout.user;
  return PathFromStart(layout, root, named.dir, named.name);
}

std::string TypedCopyPath(const Layout& layout, const std::string& root) {
  return PathFromStart(layout, root, layout.copy.dir, layout.copy.name);
}

std::string CanonicalUserPath(const Layout& layout, const std::string& root) {
  return PathFromStart(layout, root, layout.user.dir, layout.user.name);
}

// The backup lies beside the name that was typed, so with a link it is in the link's directory.
// The last four characters are replaced: "USERS.DAT" gives "USERS.BAK". The name must have at
// least four.
std::string BackupPath(const Layout& layout, const std::string& root) {
  const Placed& named = layout.link ? *layout.link : layout.user;
  return PathFromStart(layout, root, named.dir,
                       named.name.substr(0, named.name.size() - 4) + ".BAK");
}

std::string LinkTarget(const Layout& layout, const std::string& root) {
  const std::string below =
      Join(DirPath(layout, layout.user.dir), layout.user.name);
  if (layout.link_absolute) return Join(root, below);
  std::string up;
  // A relative target is resolved from the directory holding the link, so each level up to the
  // root needs one "../": a link in a/b to c/F reads "../../c/F".
  for (int d = layout.link->dir; d != kRootDir; d = layout.dirs[d].parent) {
    up += "../";
  }
  return up + below;
}

// Stops at the first failure with `why` set, and leaves on disk what was made so far. `root` must
// not exist yet.
bool BuildLayout(const Layout& layout, const std::string& root,
                 const std::string& user_bytes, const std::string& copy_bytes,
                 std::string* why) {
  if (mkdir(root.c_str(), 0755) != 0) return Fail(why, "mkdir", root);
  // The umask may have taken bits from mkdir's mode; chmod sets it exactly.
  if (chmod(root.c_str(), 0755) != 0) return Fail(why, "chmod", root);
  // Made in index order, so a parent must come before its children in `dirs`.
  for (size_t i = 0; i < layout.dirs.size(); ++i) {
    const std::string path = Join(root, DirPath(layout, static_cast<int>(i)));
    if (mkdir(path.c_str(), 0700) != 0) return Fail(why, "mkdir", path);
  }
  const std::string user =
      Join(Join(root, DirPath(layout, layout.user.dir)), layout.user.name);
  const std::string copy =
      Join(Join(root, DirPath(layout, layout.copy.dir)), layout.copy.name);
  WriteFileBytes(user, user_bytes);
  WriteFileBytes(copy, copy_bytes);
  if (!Apply(user, layout.user.node, false, why) ||
      !Apply(copy, layout.copy.node, false, why)) {
    return false;
  }
  if (layout.link) {
    const std::string link =
        Join(Join(root, DirPath(layout, layout.link->dir)), layout.link->name);
    if (symlink(LinkTarget(layout, root).c_str(), link.c_str()) != 0) {
      return Fail(why, "symlink", link);
    }
    if (!Apply(link, layout.link->node, true, why)) return false;
  }
  // Directories get their owners and modes last, so that none of these affects the making of the
  // entries inside them.
  for (size_t i = 0; i < layout.dirs.size(); ++i) {
    const std::string path = Join(root, DirPath(layout, static_cast<int>(i)));
    if (!Apply(path, layout.dirs[i].node, false, why)) return false;
  }
  return true;
}

std::string NodeText(const Node& node) {
  char mode[8];
  // Padded to four octal digits, so 0755 keeps its zero and a sticky 01775 shows as "1775".
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(node.mode));
  std::string text =
      UserName(node.owner) + ":" + GroupName(node.group) + " " + mode;
  if (node.acl) text += " " + PosixAclText(*node.acl);
  return text;
}

std::string DescribeLayout(const Layout& layout) {
  // A fixed word takes the place of the real root, so the text is the same wherever the layout is
  // built.
  const std::string root = "ROOT";
  std::string text = "  ROOT  root:root 0755\n";
  for (size_t i = 0; i < layout.dirs.size(); ++i) {
    text += "  " + Join(root, DirPath(layout, static_cast<int>(i))) + "/  " +
            NodeText(layout.dirs[i].node) + "\n";
  }
  for (const Placed* file : {&layout.user, &layout.copy}) {
    text += "  " + Join(Join(root, DirPath(layout, file->dir)), file->name) +
            "  " + NodeText(file->node) + "\n";
  }
  // No mode is shown for the link, since Apply sets only its owner and group.
  if (layout.link) {
    text +=
        "  " +
        Join(Join(root, DirPath(layout, layout.link->dir)), layout.link->name) +
        " -> " + LinkTarget(layout, root) + "  (a link of " +
        UserName(layout.link->node.owner) + ")\n";
  }
  text += "  run as " + UserName(layout.runner) + " in " +
          StartPath(layout, root) + ": nicktool " +
          TypedUserPath(layout, root) + " -CS | -SW | --restore " +
          TypedCopyPath(layout, root) + "\n";
  if (!layout.works.empty()) {
    text += "  (behaviour.md, Layouts that work: " + layout.works + ")\n";
  }
  return text;
}

}  // namespace nicktool::oracle
