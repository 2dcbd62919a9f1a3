// SPDX-License-Identifier: MIT
// The counts of the access oracle over a range of seeds, for each writing
// option: what the truth and the program decided, where they differ, which
// labels explain the program's extra refusals, how often each feature
// came; the layouts reported in full; and the summary printed.
#ifndef NICKTOOL_TESTS_SUPPORT_ORACLE_TALLY_H_
#define NICKTOOL_TESTS_SUPPORT_ORACLE_TALLY_H_

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "support/access_labels.h"

namespace nicktool::oracle {

// The writing options the oracle runs, in this order.
inline constexpr int kOptions = 3;
inline constexpr std::array<const char*, kOptions> kOptionNames = {"-CS", "-SW",
                                                                   "--restore"};

// What one layout showed that the test reports, by kind.
enum Finding {
  kWorkingRefused,
  kUnexpected,
  kWronglyAccepted,
  kWorkingOverRefused,
  kUnexplained,
  kBackupRead,
  kFindingKinds
};

// The counts of one option.
struct OptionTally {
  int runs = 0;
  int truth_allows = 0;
  int truth_refuses = 0;
  int accepted = 0;
  int refused = 0;
  int wrongly_accepted = 0;  // accepted, though the truth refuses
  int backups_read_wrongly = 0;
  int over_refused = 0;
  // Layouts the truth allows that have a feature a label names, by label:
  // those the writer rule's own terms may refuse.
  std::array<int, static_cast<int>(Label::kCount)> labelled_allowed = {};
  std::array<int, static_cast<int>(Label::kCount) + 1> by_label = {};
};

// The counts of a range of seeds.
struct Tally {
  int layouts = 0;
  int not_runnable = 0;     // root itself could not open the files
  int runner_to_root = 0;   // the drawn account could not, so root ran it
  int unexpected = 0;       // output neither a refusal nor the summary
  int working_refused = 0;  // a "Layout that works" refused by the truth
  int working_over_refused = 0;
  std::array<OptionTally, kOptions> options;
  std::array<int, static_cast<int>(Feature::kCount)> feature_layouts = {};
  std::array<int, static_cast<int>(Feature::kCount)> feature_allowed = {};
  // The layouts reported in full: the first four with each kind of finding.
  std::string reports;
  std::array<int, kFindingKinds> reported = {};
};

// The findings of one layout, in order.
struct LayoutFindings {
  std::vector<std::pair<Finding, std::string>> lines;
  void Add(Finding kind, const std::string& line) {
    lines.emplace_back(kind, line);
  }
};

// Adds `findings` of the layout `description` to the reports while any of
// their kinds has been reported fewer than four times.
void Report(Tally& tally, const std::string& description,
            const LayoutFindings& findings);

// The counts of `tally` over the seeds `seeds` ("0-249"), a line each.
std::string Summary(const Tally& tally, const std::string& seeds);

}  // namespace nicktool::oracle

#endif  // NICKTOOL_TESTS_SUPPORT_ORACLE_TALLY_H_
