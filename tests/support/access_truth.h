// SPDX-License-Identifier: MIT
// The truth about a layout, from kernel trials only: the walks of the
// typed paths on a replica of the layout, the calls each account is tried
// at, what each could do (change a path, write or read a file), and from
// that whether the writing options must refuse.
#ifndef NICKTOOL_TESTS_SUPPORT_ACCESS_TRUTH_H_
#define NICKTOOL_TESTS_SUPPORT_ACCESS_TRUTH_H_

#include <string>
#include <vector>

#include "support/access_layout.h"
#include "support/kernel_trials.h"
#include "support/test_accounts.h"

namespace nicktool::oracle {

// Where a walk's lookup is: a directory of the layout (its index, or
// kRootDir), the directory holding the layout's root (kHolder, root-owned
// 0755, whose renames are tried too), or above that (kOutside: not tried;
// the test checks those once).
inline constexpr int kHolder = -3;
inline constexpr int kOutside = -4;

struct PathWalk {
  std::vector<Lookup> lookups;
  std::vector<int> dirs;  // per lookup
};

// Whether the trials are made for lookup `i`: a name in a directory of the
// layout or the one holding it (a ".." lookup's directory has its named
// lookups too).
bool Tried(const PathWalk& walk, size_t i);

// What one account could do on the replica.
struct AccountFacts {
  uid_t uid = 0;
  // Per lookup of the user file's walk and of the copy's: it renamed the
  // entry, by the walk's way from the start or by the directory's absolute
  // path; it owns the directory, tried the same two ways; it renamed the
  // entry through a descriptor of the directory held by root (so without
  // searching the directories above); it opened the directory for reading
  // through that descriptor (listed its names, as the program's walk does).
  struct PerLookup {
    std::vector<bool> renamed, owns, renamed_held, lists_held;
  } user, copy;
  bool writes_user = false;           // through the typed path (the link)
  bool writes_user_own_path = false;  // by the file's own path
  bool reads_user = false;
  bool writes_copy = false;
};

// Whether the account could change the path, per its lookups' facts.
bool ChangesPath(const AccountFacts::PerLookup& per);

// The trials of one layout on its replica at `root`, made as root: the two
// walks, descriptors of their directories, and the calls to try as each
// account, the same list for every one.
class TruthTrials final {
 public:
  // `why` is set (and trials() empty) when a walk fails.
  TruthTrials(const Layout& layout, const std::string& root, std::string* why);

  const std::vector<Trial>& trials() const { return trials_; }
  const PathWalk& user_walk() const { return user_; }
  const PathWalk& copy_walk() const { return copy_; }

  // The facts of `uid` from the results of trials() as that account.
  AccountFacts Read(uid_t uid, const std::vector<bool>& results) const;

  // "renames b in ROOT/a, owns ROOT/a/b" for what `facts` could change of
  // the user file's path (or the copy's); "" for nothing.
  std::string Changes(const AccountFacts& facts, bool copy) const;

 private:
  void Plan(const PathWalk& walk);

  std::string root_;
  HeldFd start_;
  std::vector<HeldFd> held_;
  PathWalk user_, copy_;
  std::vector<Trial> trials_;
};

// The truth's decision for -CS and -SW (`restore` false) or --restore: to
// refuse where an account other than `runner` may change the user file's
// path (or, for --restore, the copy's path, or may write the copy) and may
// not write the user file. `why` says who and what it could do.
struct Decision {
  bool refuse = false;
  std::string why;
};
Decision Decide(const TruthTrials& truth,
                const std::vector<AccountFacts>& facts, uid_t runner,
                bool restore);

}  // namespace nicktool::oracle

#endif  // NICKTOOL_TESTS_SUPPORT_ACCESS_TRUTH_H_
