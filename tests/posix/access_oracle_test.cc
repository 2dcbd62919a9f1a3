// SPDX-License-Identifier: MIT
// The writing options against the kernel as the judge. Layouts drawn from
// seeds (directories, the user file, the copy --restore reads, links, test
// accounts as owners, groups, named entries and the running user) are made
// for real; each test account is tried, in a child with its ids, at
// renaming each entry the typed paths take, at owning their directories
// and at opening the files; -CS, -SW and --restore then run on fresh
// copies of the layout. They must refuse where an account may change the
// path and may not write the user file, and the backup must be readable
// by no account that could not read the user file. Refusals the truth does
// not make are bounded and each explained by a feature behaviour.md names.
// Nothing of src/ is used: the program runs as a separate binary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/access_labels.h"
#include "support/access_layout.h"
#include "support/access_list_attr.h"
#include "support/access_lists.h"
#include "support/access_truth.h"
#include "support/kernel_trials.h"
#include "support/layout_generator.h"
#include "support/oracle_tally.h"
#include "support/program_texts.h"
#include "support/subprocess.h"
#include "support/test_accounts.h"
#include "support/user_files.h"

namespace nicktool::oracle {
namespace {

// How many layouts, in how many seed ranges (one test case each, so ctest
// runs them side by side), and whether the coverage floors are checked:
// the native run's 2,000; the sanitizer and emulated runs take the first
// 200 of the same seeds.
constexpr int kLayouts = NICKTOOL_ORACLE_LAYOUTS;
constexpr int kRanges = kLayouts >= 2000 ? 8 : 2;
constexpr bool kCoverageChecked = kLayouts >= 2000;
// Each feature in at least 100 layouts of 2,000, half of them allowed;
// over-refusals at most 10% of the allowed layouts. Checked in each range,
// scaled, which makes them hold for the whole run.
constexpr int kFeatureFloorPer2000 = 100;

// The user file has an alias equal to its name (cleared by -CS), two
// aliases (swapped by -SW) and an empty one, which the copy holds.
std::string UserBytes() { return SampleUserFile(); }
std::string CopyBytes() {
  return UserFileOf({{.name = "JOHN DOE", .alias = "JD"},
                     {.name = "MARY ROE", .alias = "MARY ROE"},
                     {.name = "NOBODY", .alias = "NOBODY"}});
}
constexpr std::array<const char*, kOptions> kSummaries = {
    " and cleared 1 aliases.", " and swapped 2 aliases.",
    " and restored 1 aliases."};

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string WithoutLineBreaks(std::string text) {
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) {
    text.erase(at, 2);
  }
  return text;
}

// Every run of blanks and line ends as one blank.
std::string Collapsed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (!blank) {
      out += c;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  return out;
}

enum class Outcome { kAccepted, kRefused, kOther };

Outcome OutcomeOf(const std::string& output, int option,
                  const std::vector<std::string>& refusable_paths) {
  const std::string text = WithoutLineBreaks(AfterBanner(output));
  for (const std::string& path : refusable_paths) {
    // The not-found message, or the refusal line with any reason.
    const std::string refused =
        "ERROR: File " + Upper(path) + std::string(kNotUsedAfterPath);
    if (text == WithoutLineBreaks(NotFoundMessage(Upper(path))) ||
        text.starts_with(refused)) {
      return Outcome::kRefused;
    }
  }
  return text.find(kSummaries[static_cast<size_t>(option)]) != std::string::npos
             ? Outcome::kAccepted
             : Outcome::kOther;
}

// The last line the program wrote.
std::string LastLine(const std::string& output) {
  std::string text = output;
  while (text.ends_with("\r\n")) text.resize(text.size() - 2);
  const size_t at = text.rfind("\r\n");
  return at == std::string::npos ? text : text.substr(at + 2);
}

const char* SeedVariable() { return std::getenv("NICKTOOL_ORACLE_SEED"); }

// This test program's command line, under the emulator on a cross build.
std::string RerunCommand() {
  std::vector<std::string> words = NicktoolCommand();
  words.back() = ::testing::internal::GetArgvs()[0];
  std::string command;
  for (const std::string& word : words) {
    command += (command.empty() ? "" : " ") + word;
  }
  return command;
}

class AccessOracleTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (geteuid() != 0) {
      GTEST_SKIP() << "the layouts give files to the test accounts and the "
                      "trials take their ids: that takes root";
    }
    std::string why;
    accounts_ = LoadTestAccounts(&why);
    ASSERT_FALSE(accounts_.empty()) << why;
    std::string pattern = "/tmp/nko-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    holder_ = pattern;
    ASSERT_EQ(chmod(holder_.c_str(), 0755), 0);
    CheckAboveTheHolder();
  }

  void TearDown() override {
    if (!holder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(holder_, ignored);
    }
  }

  // The walks above the layouts' holder (/ and /tmp) are not tried per
  // layout: no test account may change them, checked here once.
  void CheckAboveTheHolder() {
    for (const char* dir : {"/", "/tmp"}) {
      struct stat st;
      ASSERT_EQ(stat(dir, &st), 0);
      ASSERT_EQ(st.st_uid, 0u) << dir << " is not root's";
      ASSERT_TRUE((st.st_mode & 022) == 0 || (st.st_mode & S_ISVTX))
          << dir << " may be changed by others";
    }
    for (const TestAccount& account : accounts_) {
      const std::vector<bool> renamed =
          TryAs({account.uid, account.gid, account.groups},
                {{TrialKind::kRename, AT_FDCWD, holder_}});
      ASSERT_EQ(renamed, std::vector<bool>{false})
          << account.name << " may rename " << holder_;
    }
  }

  Identity IdentityOf(uid_t uid) const {
    if (uid == 0) return {};
    const TestAccount& a = accounts_[uid - kFirstTestId];
    return {a.uid, a.gid, a.groups};
  }

  // Whether `runner` may read and write the user file and read the copy
  // through the typed paths of the layout at `root`.
  bool MayRun(const Layout& layout, const std::string& root, uid_t runner) {
    const HeldFd start = OpenPath(StartPath(layout, root));
    const std::vector<bool> may =
        TryAs(IdentityOf(runner),
              {{TrialKind::kWrite, start.get(), TypedUserPath(layout, root)},
               {TrialKind::kRead, start.get(), TypedUserPath(layout, root)},
               {TrialKind::kRead, start.get(), TypedCopyPath(layout, root)}});
    return may == std::vector<bool>{true, true, true};
  }

  void RunLayout(uint64_t seed, bool verbose, Tally& tally);

  std::vector<TestAccount> accounts_;
  std::string holder_;
};

void AccessOracleTest::RunLayout(uint64_t seed, bool verbose, Tally& tally) {
  Layout layout = GenerateLayout(seed, accounts_);
  const std::string replica = holder_ + "/t";
  std::array<std::string, kOptions> roots;
  std::string why;
  ASSERT_TRUE(BuildLayout(layout, replica, UserBytes(), CopyBytes(), &why))
      << "seed " << seed << ": " << why;
  for (int i = 0; i < kOptions; ++i) {
    roots[static_cast<size_t>(i)] = holder_ + "/" + std::to_string(i);
    ASSERT_TRUE(BuildLayout(layout, roots[static_cast<size_t>(i)], UserBytes(),
                            CopyBytes(), &why))
        << "seed " << seed << ": " << why;
  }
  const auto remove_all = [&] {
    std::error_code ignored;
    std::filesystem::remove_all(replica, ignored);
    for (const std::string& root : roots) {
      std::filesystem::remove_all(root, ignored);
    }
  };
  ++tally.layouts;
  if (layout.runner != 0 && !MayRun(layout, replica, layout.runner)) {
    layout.runner = 0;
    ++tally.runner_to_root;
  }
  if (layout.runner == 0 && !MayRun(layout, replica, 0)) {
    ++tally.not_runnable;
    remove_all();
    return;
  }
  const std::string description =
      "seed " + std::to_string(seed) + ":\n" + DescribeLayout(layout);

  std::array<Outcome, kOptions> outcomes;
  std::array<std::string, kOptions> outputs;
  for (int i = 0; i < kOptions; ++i) {
    const std::string& root = roots[static_cast<size_t>(i)];
    std::vector<std::string> args = {TypedUserPath(layout, root),
                                     kOptionNames[static_cast<size_t>(i)]};
    std::vector<std::string> refusable = {args[0]};
    if (i == 2) {
      args.push_back(TypedCopyPath(layout, root));
      refusable.push_back(args[2]);
    }
    RunOptions options;
    options.stdin_null = true;
    options.cwd = layout.start == kAbsolute ? root : StartPath(layout, root);
    if (layout.runner != 0) {
      const Identity who = IdentityOf(layout.runner);
      options.uid = static_cast<int>(who.uid);
      options.gid = static_cast<int>(who.gid);
      options.groups.assign(who.groups.begin(), who.groups.end());
    }
    const RunResult result = RunProgramBinary(NicktoolBinary(), args, options);
    outputs[static_cast<size_t>(i)] = result.out;
    outcomes[static_cast<size_t>(i)] = OutcomeOf(result.out, i, refusable);
  }

  // The trials, on the replica, and whether each run's backup can be read,
  // in one child per account.
  const TruthTrials truth(layout, replica, &why);
  ASSERT_TRUE(why.empty()) << description << why;
  std::vector<HeldFd> run_starts;
  std::vector<Trial> trials = truth.trials();
  // A backup is read by an account that can open it from the start or by
  // its absolute path.
  for (const std::string& root : roots) {
    run_starts.push_back(OpenPath(StartPath(layout, root)));
    trials.push_back(
        {TrialKind::kRead, run_starts.back().get(), BackupPath(layout, root)});
    Layout absolute = layout;
    absolute.start = kAbsolute;
    trials.push_back({TrialKind::kRead, AT_FDCWD, BackupPath(absolute, root)});
  }
  std::vector<AccountFacts> facts;
  std::vector<std::array<bool, kOptions>> reads_backup;
  for (const TestAccount& account : accounts_) {
    const std::vector<bool> results =
        TryAs({account.uid, account.gid, account.groups}, trials);
    ASSERT_EQ(results.size(), trials.size()) << description;
    facts.push_back(truth.Read(account.uid, results));
    std::array<bool, kOptions> reads;
    const size_t first_read = truth.trials().size();
    for (size_t i = 0; i < kOptions; ++i) {
      reads[i] = results[first_read + 2 * i] || results[first_read + 2 * i + 1];
    }
    reads_backup.push_back(reads);
  }
  remove_all();

  const std::array<Decision, 2> decisions = {
      Decide(truth, facts, layout.runner, false),
      Decide(truth, facts, layout.runner, true)};
  if (verbose) {
    std::cout << description;
    const auto yes = [](bool b) { return b ? "yes" : "no"; };
    for (const AccountFacts& f : facts) {
      std::cout << "  " << UserName(f.uid)
                << ": changes the user file's path: " << truth.Changes(f, false)
                << "; the copy's: " << truth.Changes(f, true)
                << "; writes the user file: " << yes(f.writes_user)
                << " (by its own path: " << yes(f.writes_user_own_path)
                << "), reads it: " << yes(f.reads_user)
                << "; writes the copy: " << yes(f.writes_copy) << "\n";
    }
  }
  LayoutFindings findings;
  if (!layout.works.empty() && (decisions[0].refuse || decisions[1].refuse)) {
    ++tally.working_refused;
    findings.Add(kWorkingRefused,
                 "a layout that works, yet the truth refuses "
                 "it: " +
                     decisions[0].why + decisions[1].why);
  }
  for (const Feature feature :
       FeaturesOf(layout, truth.user_walk(), accounts_, layout.runner)) {
    const size_t f = static_cast<size_t>(feature);
    ++tally.feature_layouts[f];
    const bool allowed = feature == Feature::kCopyElsewhere
                             ? !decisions[1].refuse
                             : !decisions[0].refuse;
    if (allowed) ++tally.feature_allowed[f];
  }

  for (int i = 0; i < kOptions; ++i) {
    const size_t o = static_cast<size_t>(i);
    OptionTally& t = tally.options[o];
    const Decision& truth_says = decisions[i == 2 ? 1 : 0];
    const std::string option = kOptionNames[o] + std::string(": ");
    const std::string said = " (the program: " + LastLine(outputs[o]) + ")";
    if (verbose) std::cout << "  " << option << LastLine(outputs[o]) << "\n";
    ++t.runs;
    ++(truth_says.refuse ? t.truth_refuses : t.truth_allows);
    if (outcomes[o] == Outcome::kOther) {
      ++tally.unexpected;
      findings.Add(kUnexpected, option + "neither a refusal nor the summary: " +
                                    WithoutLineBreaks(AfterBanner(outputs[o])));
      continue;
    }
    const bool accepted = outcomes[o] == Outcome::kAccepted;
    ++(accepted ? t.accepted : t.refused);
    if (accepted && truth_says.refuse) {
      ++t.wrongly_accepted;
      findings.Add(kWronglyAccepted,
                   option + "accepted, though " + truth_says.why);
    }
    if (!accepted && !truth_says.refuse) {
      ++t.over_refused;
      const std::optional<Label> label = ExplainRefusal(
          layout, truth, facts, accounts_, layout.runner, i == 2);
      ++t.by_label[static_cast<size_t>(label.value_or(Label::kCount))];
      if (!layout.works.empty()) {
        ++tally.working_over_refused;
        findings.Add(kWorkingOverRefused,
                     option + "refused a layout that works" + said);
      } else if (!label) {
        findings.Add(kUnexplained,
                     option +
                         "refused, though no one else could change the "
                         "path, and no label explains it" +
                         said);
      }
    }
    if (!truth_says.refuse) {
      if (const std::optional<Label> label = ExplainRefusal(
              layout, truth, facts, accounts_, layout.runner, i == 2)) {
        ++t.labelled_allowed[static_cast<size_t>(*label)];
      }
    }
    std::string readers;
    for (size_t a = 0; a < facts.size(); ++a) {
      if (facts[a].uid != layout.runner && reads_backup[a][o] &&
          !facts[a].reads_user) {
        readers += (readers.empty() ? "" : ", ") + UserName(facts[a].uid);
      }
    }
    if (!readers.empty()) {
      ++t.backups_read_wrongly;
      findings.Add(kBackupRead,
                   option + readers + " can read " +
                       BackupPath(layout, "ROOT") +
                       ", though they could not read the user file through " +
                       TypedUserPath(layout, "ROOT"));
    }
  }
  if (!findings.lines.empty()) Report(tally, description, findings);
}

TEST_P(AccessOracleTest, RefusesWhatTheKernelSaysAndNoBackupIsReadWider) {
  const int range = GetParam();
  uint64_t first = static_cast<uint64_t>(range * kLayouts / kRanges);
  uint64_t end = static_cast<uint64_t>((range + 1) * kLayouts / kRanges);
  const bool one_seed = SeedVariable() != nullptr;
  if (one_seed) {
    if (range != 0) GTEST_SKIP() << "NICKTOOL_ORACLE_SEED is run by range 0";
    first = std::strtoull(SeedVariable(), nullptr, 10);
    end = first + 1;
  }
  Tally tally;
  for (uint64_t seed = first; seed < end; ++seed) {
    RunLayout(seed, one_seed, tally);
    if (HasFatalFailure()) return;
  }
  const std::string seeds =
      std::to_string(first) + "-" + std::to_string(end - 1);
  const std::string summary = Summary(tally, seeds);

  // What must hold, each failed condition named once.
  std::string failed;
  const auto must = [&failed](bool holds, const std::string& what) {
    if (!holds) failed += "  " + what + "\n";
  };
  must(tally.unexpected == 0, "every run is refused or ends in its summary");
  must(tally.working_refused == 0,
       "the truth allows every one of behaviour.md's layouts that work");
  must(tally.working_over_refused == 0, "no layout that works is refused");
  for (int i = 0; i < kOptions; ++i) {
    const OptionTally& t = tally.options[static_cast<size_t>(i)];
    const std::string option = kOptionNames[static_cast<size_t>(i)];
    must(t.wrongly_accepted == 0,
         option + ": no layout the truth refuses is accepted");
    must(t.backups_read_wrongly == 0,
         option + ": no backup is read by one who could not read the file");
    must(t.by_label[static_cast<size_t>(Label::kCount)] == 0,
         option + ": each refusal the truth does not make is explained");
    must(one_seed || t.over_refused * 10 <= t.truth_allows,
         option + ": at most 10% of the layouts the truth allows are refused");
  }
  if (kCoverageChecked && !one_seed) {
    const int layouts = static_cast<int>(end - first);
    must(tally.options[0].truth_allows * 3 >= tally.layouts,
         "at least a third of the layouts are allowed");
    const int floor = (kFeatureFloorPer2000 * layouts + 1999) / 2000;
    const int allowed_floor =
        (kFeatureFloorPer2000 / 2 * layouts + 1999) / 2000;
    for (int f = 0; f < static_cast<int>(Feature::kCount); ++f) {
      const size_t at = static_cast<size_t>(f);
      must(tally.feature_layouts[at] >= floor &&
               tally.feature_allowed[at] >= allowed_floor,
           std::string(FeatureText(static_cast<Feature>(f))) + ": in " +
               std::to_string(floor) + " layouts or more, " +
               std::to_string(allowed_floor) + " of them allowed");
    }
  }
  if (failed.empty()) {
    std::cout << summary;
  } else {
    ADD_FAILURE() << "failed:\n"
                  << failed << summary << "\n"
                  << tally.reports
                  << "(re-run one layout: NICKTOOL_ORACLE_SEED=<seed> "
                  << RerunCommand() << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(SeedRanges, AccessOracleTest,
                         ::testing::Range(0, kRanges));

// The labels of refusals the truth does not make are texts of
// behaviour.md (letter case aside, as a bullet starts with a capital), for
// a sysop to look up.
TEST(AccessOracleLabelsTest, BehaviourMdNamesEveryLabel) {
  const std::string doc =
      Upper(Collapsed(ReadFileBytes(NICKTOOL_SOURCE_DIR "/docs/behaviour.md")));
  ASSERT_FALSE(doc.empty());
  for (int l = 0; l < static_cast<int>(Label::kCount); ++l) {
    const std::string label(LabelText(static_cast<Label>(l)));
    EXPECT_NE(doc.find(Upper(label)), std::string::npos) << label;
  }
}

// The layouts' access lists are written into the attribute directly; the
// acl package reads them back as they were meant.
class AccessListAttrTest : public AccessListTest {};

TEST_F(AccessListAttrTest, GetfaclReadsTheListAsWritten) {
  const std::string path = dir_.Join("FILE");
  WriteFileBytes(path, "");
  PosixAcl list;
  list.user_obj = 6;
  list.users = {{61003, 6}, {61001, 4}};
  list.group_obj = 4;
  list.groups = {{61005, 2}};
  list.mask = 6;
  list.other = 0;
  ASSERT_TRUE(SetPosixAcl(path, list));
  // getfacl's note about the leading / follows on standard error.
  const std::string shown = AccessList(path);
  EXPECT_TRUE(shown.starts_with(
      "user::rw-\nuser:61001:r--\nuser:61003:rw-\ngroup::r--\n"
      "group:61005:-w-\nmask::rw-\nother::---\n\n"))
      << shown;
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, ModeBitsOf(list));
}

}  // namespace
}  // namespace nicktool::oracle
