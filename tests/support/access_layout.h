// SPDX-License-Identifier: MIT
// A layout of directories and files for the access tests: who owns each,
// its mode and access list, where the user file, the copy --restore reads
// and a link to the user file lie, the working directory and the account
// that runs the program. Made for real under a root directory of the
// test's own, and described for reports.
#ifndef NICKTOOL_TESTS_SUPPORT_ACCESS_LAYOUT_H_
#define NICKTOOL_TESTS_SUPPORT_ACCESS_LAYOUT_H_

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/access_list_attr.h"

namespace nicktool::oracle {

// Owner, group, mode (sticky and set-group-id bits included) and access
// list of one entry. With a list the mode's permission bits are the list's
// (ModeBitsOf).
struct Node {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0755;
  std::optional<PosixAcl> acl;
};

// Directory indices: kRootDir is the layout's root, a root-owned 0755
// directory; kAbsolute as the start means the typed paths are absolute.
inline constexpr int kRootDir = -1;
inline constexpr int kAbsolute = -2;

struct Dir {
  std::string name;
  int parent = kRootDir;  // an earlier directory, or kRootDir
  Node node;
};

struct Placed {
  int dir = kRootDir;
  std::string name;
  Node node;  // for a link, only the owner and group count
};

struct Layout {
  uint64_t seed = 0;
  // The entry of behaviour.md's "Layouts that work" this layout is, or "".
  std::string works;
  std::vector<Dir> dirs;  // each after its parent
  Placed user;            // the user file
  Placed copy;            // the copy --restore reads
  // A symbolic link to the user file, which the typed path then names; its
  // target absolute or relative (from the link's directory).
  std::optional<Placed> link;
  bool link_absolute = false;
  int start = kAbsolute;  // the working directory of relative typed paths
  uid_t runner = 0;       // who runs the program: root or a test account
};

// The path of directory `dir` below the root ("" for the root itself), and
// whether `dir` is `ancestor` or lies below it.
std::string DirPath(const Layout& layout, int dir);
bool IsUnder(const Layout& layout, int dir, int ancestor);

// The paths for a layout made at `root` (any text for a description):
// where the program starts ("/" for absolute paths), the user file's path
// as given to the program (the link's where there is one), the copy's, the
// user file's own path (no link), the backup the clearing options make (in
// the typed path's directory), and the link's target. Each is relative to
// the start where it lies below it, else absolute.
std::string StartPath(const Layout& layout, const std::string& root);
std::string TypedUserPath(const Layout& layout, const std::string& root);
std::string TypedCopyPath(const Layout& layout, const std::string& root);
std::string CanonicalUserPath(const Layout& layout, const std::string& root);
std::string BackupPath(const Layout& layout, const std::string& root);
std::string LinkTarget(const Layout& layout, const std::string& root);

// Makes `layout` at `root` (which must not exist yet), the user file and
// the copy holding `user_bytes` and `copy_bytes`. False, with the reason in
// `*why`, when a call fails.
bool BuildLayout(const Layout& layout, const std::string& root,
                 const std::string& user_bytes, const std::string& copy_bytes,
                 std::string* why);

// Every entry of the layout, one a line under "ROOT", and how the program
// is run.
std::string DescribeLayout(const Layout& layout);

// "nicktool-t3:nicktool-g1 2775 u::rwx,..." for a node.
std::string NodeText(const Node& node);

}  // namespace nicktool::oracle

#endif  // NICKTOOL_TESTS_SUPPORT_ACCESS_LAYOUT_H_
