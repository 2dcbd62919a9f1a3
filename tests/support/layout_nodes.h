// SPDX-License-Identifier: MIT
// The owners, groups, modes and access lists the layout generator draws for
// directories and files: directory styles (one owner's, a group's,
// everyone's, 0701-style splits, access lists with named entries and
// masks), user files made for the writers their directories have or drawn
// freely, and the account to run the program.
#ifndef NICKTOOL_TESTS_SUPPORT_LAYOUT_NODES_H_
#define NICKTOOL_TESTS_SUPPORT_LAYOUT_NODES_H_

#include <sys/types.h>

#include <vector>

#include "support/access_layout.h"
#include "support/layout_draw.h"
#include "support/test_accounts.h"

namespace nicktool::oracle {

// A directory in one of the styles, sometimes set-group-id, sometimes with
// an access list.
Node DrawDirectory(Draw& d, const std::vector<TestAccount>& accounts);

// Lets every class search `node`: the group's, the others' and every named
// entry gets x.
void OpenForSearch(Node& node);

// A user file that those the generator takes for the writers of the
// directories from the root to the user file and to the link may all
// write, now and then with one class refused. (The truth is the kernel's.)
Node FileForPathWriters(Draw& d, const Layout& layout,
                        const std::vector<TestAccount>& accounts);

// A file of any owner, group and mode, sometimes with an access list.
Node FreeFile(Draw& d, const std::vector<TestAccount>& accounts);

// An account likely to read and write `file` (the trial decides).
uid_t DrawRunner(Draw& d, const Node& file,
                 const std::vector<TestAccount>& accounts);

// Mostly gives `entry` of the sticky directory `dir` to the directory's
// owner or root: an entry whose owner may not write the directory is rare.
void OwnMostInSticky(Draw& d, const Node& dir, Node& entry);

}  // namespace nicktool::oracle

#endif  // NICKTOOL_TESTS_SUPPORT_LAYOUT_NODES_H_
