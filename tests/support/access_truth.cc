// SPDX-License-Identifier: MIT
// The truth about a layout from kernel trials.
#include "support/access_truth.h"

#include <fcntl.h>

#include <map>
#include <set>

namespace nicktool::oracle {

namespace {

// Works out, from calls tried as different accounts, whether a layout lets one of them change a
// typed path without being able to write the user file. The TruthTrials constructor looks up both
// paths, labels where each lookup lies and lays out one flat list of calls. Read turns an
// account's results into facts by going through the walks in the same order. Only position links a
// result to its call, so the planning and reading sides must change together. Decide then scans
// the facts and words its reason through Changes.
std::string Join(const std::string& a, const std::string& b) {
  return a.empty() || a.back() == '/' ? a + b : a + "/" + b;
}

// Needs an absolute path without a closing slash: "/a/b" gives "/a", and "/a" gives "/" rather
// than an empty string.
std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool Any(const std::vector<bool>& items) {
  for (bool item : items) {
    if (item) return true;
  }
  return false;
}

}  // namespace

// Plan and Read both ask this, so a lookup skipped when planning takes no result when reading.
bool Tried(const PathWalk& walk, size_t i) {
  return walk.dirs[i] != kOutside && walk.lookups[i].name != "..";
}

// Only the two ways open to the account itself count here; what it did through root's descriptor
// does not.
bool ChangesPath(const AccountFacts::PerLookup& per) {
  return Any(per.renamed) || Any(per.owns);
}

TruthTrials::TruthTrials(const Layout& layout, const std::string& root,
                         std::string* why)
    : root_(root) {
  const std::string start = StartPath(layout, root);
  start_ = HeldFd(open(start.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  user_.lookups = LookupsOf(start, TypedUserPath(layout, root), why);
  if (user_.lookups.empty()) return;
  copy_.lookups = LookupsOf(start, TypedCopyPath(layout, root), why);
  if (copy_.lookups.empty()) return;
  // A lookup matches only when its absolute directory is spelled just like one of these keys;
  // otherwise it becomes kOutside.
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
  // These four close the list, and Read takes them in this order.
  trials_.push_back({TrialKind::kWrite, base, TypedUserPath(layout, root)});
  trials_.push_back({TrialKind::kWrite, base, CanonicalUserPath(layout, root)});
  trials_.push_back({TrialKind::kRead, base, TypedUserPath(layout, root)});
  trials_.push_back({TrialKind::kWrite, base, TypedCopyPath(layout, root)});
}

// A tried lookup adds six trials: rename and own for each of the two ways, then rename and read
// through the held descriptor.
void TruthTrials::Plan(const PathWalk& walk) {
  for (size_t i = 0; i < walk.lookups.size(); ++i) {
    if (!Tried(walk, i)) continue;
    const Lookup& lookup = walk.lookups[i];
    // A trial keeps just the descriptor's number, so the handle has to stay in held_ while the
    // trials are in use.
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
    trials_.push_back({TrialKind::kRead, held_.back().get(), "."});
  }
}

AccountFacts TruthTrials::Read(uid_t uid,
                               const std::vector<bool>& results) const {
  AccountFacts facts;
  facts.uid = uid;
  size_t at = 0;
  // Takes one result per call; past the end it gives false, which counts as a call that failed.
  const auto next = [&] { return at < results.size() && results[at++]; };
  for (const auto& [walk, per] :
       {std::pair{&user_, &facts.user}, std::pair{&copy_, &facts.copy}}) {
    for (size_t i = 0; i < walk->lookups.size(); ++i) {
      const bool tried = Tried(*walk, i);
      bool renamed = false, owns = false;
      for (int way = 0; tried && way < 2; ++way) {
        // next() stands on the left of || so that its result is used up even when the first way
        // already succeeded; the other way round, the later facts would shift.
        renamed = next() || renamed;
        owns = next() || owns;
      }
      per->renamed.push_back(renamed);
      per->owns.push_back(owns);
      per->renamed_held.push_back(tried && next());
      per->lists_held.push_back(tried && next());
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
    // With the root at /t/r, the directory /t/r/a shows as ROOT/a.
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
  // The first account that fits settles it. One that can write the user file is passed over,
  // whatever it could do to the paths.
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

}  // namespace nicktool::oracle
