// SPDX-License-Identifier: MIT
// The access oracle's counts: the reports kept and the summary.
#include "support/oracle_tally.h"

#include <sstream>

namespace nicktool::oracle {

// Kinds are judged and counted before any text is written, so a layout is kept whole or left out
// whole. One without findings leaves `wanted` false and adds nothing.
void Report(Tally& tally, const std::string& description,
            const LayoutFindings& findings) {
  bool wanted = false;
  // This pass finishes before any count moves, so two lines of one kind are judged by the same
  // count. With 3 already reported, a layout with two such lines is kept with both, and the count
  // becomes 5.
  for (const auto& [kind, line] : findings.lines) {
    wanted = wanted || tally.reported[kind] < 4;
  }
  // Counts lines, not layouts, and goes on counting for layouts that are not kept.
  for (const auto& [kind, line] : findings.lines) ++tally.reported[kind];
  if (!wanted) return;
  tally.reports += description;
  for (const auto& [kind, line] : findings.lines) {
    tally.reports += "  " + line + "\n";
  }
  tally.reports += "\n";
}

std::string Summary(const Tally& tally, const std::string& seeds) {
  std::ostringstream out;
  out << "access oracle, seeds " << seeds << ": " << tally.layouts
      << " layouts, " << tally.not_runnable << " not runnable, "
      << tally.runner_to_root << " run by root instead of the drawn account, "
      << tally.unexpected << " unexpected outputs\n";
  for (int i = 0; i < kOptions; ++i) {
    const OptionTally& t = tally.options[static_cast<size_t>(i)];
    out << "  " << kOptionNames[static_cast<size_t>(i)] << ": truth allows "
        << t.truth_allows << ", refuses " << t.truth_refuses
        << "; program accepted " << t.accepted << ", refused " << t.refused
        << "; accepted though the truth refuses " << t.wrongly_accepted
        << "; backups read wrongly " << t.backups_read_wrongly
        << "; over-refused " << t.over_refused
        << " (by label: over-refused, of the allowed with that feature)\n";
    // Runs one past the last label because `by_label` has an extra slot at `kCount`.
    // `labelled_allowed` has no such slot, so that row shows 0 allowed, and `LabelText` is called
    // with `kCount` itself.
    for (int l = 0; l <= static_cast<int>(Label::kCount); ++l) {
      const size_t at = static_cast<size_t>(l);
      const int allowed =
          l < static_cast<int>(Label::kCount) ? t.labelled_allowed[at] : 0;
      // A label that no allowed layout had and no refusal bore gets no row; one with 12 allowed
      // and no refusals still prints "0 of 12".
      if (t.by_label[at] != 0 || allowed != 0) {
        out << "      " << t.by_label[at] << " of " << allowed << ": "
            << LabelText(static_cast<Label>(l)) << "\n";
      }
    }
  }
  out << "  layouts that work: " << tally.working_refused
      << " refused by the truth, " << tally.working_over_refused
      << " refused by the program\n";
  for (int f = 0; f < static_cast<int>(Feature::kCount); ++f) {
    out << "  " << FeatureText(static_cast<Feature>(f)) << ": "
        << tally.feature_layouts[static_cast<size_t>(f)] << " layouts, "
        << tally.feature_allowed[static_cast<size_t>(f)] << " allowed\n";
  }
  return out.str();
}

}  // namespace nicktool::oracle
