// SPDX-License-Identifier: MIT
// What a layout has, read from its description and the truth's trials: for
// the layouts the truth allows and the program refuses, the feature that
// explains it (a sysop's phrase that behaviour.md names), and the features
// the access oracle counts for its coverage.
#ifndef NICKTOOL_TESTS_SUPPORT_ACCESS_LABELS_H_
#define NICKTOOL_TESTS_SUPPORT_ACCESS_LABELS_H_

#include <optional>
#include <string_view>
#include <vector>

#include "support/access_layout.h"
#include "support/access_truth.h"
#include "support/test_accounts.h"

namespace nicktool::oracle {

// The features of a layout that may explain a refusal the truth does not
// make; their texts are behaviour.md's. LabelText(kCount) says none does.
enum class Label {
  kUnreachedWriter,
  kLinkOnly,
  kPassOnlyShared,
  kCopyOwner,
  kCount
};
std::string_view LabelText(Label label);

// The label that explains the program's refusing a layout the truth
// allows, or none.
std::optional<Label> ExplainRefusal(const Layout& layout,
                                    const TruthTrials& truth,
                                    const std::vector<AccountFacts>& facts,
                                    const std::vector<TestAccount>& accounts,
                                    uid_t runner, bool restore);

// The features the test counts, each in enough layouts.
enum class Feature {
  kNamedWriter,
  kMaskRemovesWrite,
  kNamedUserRefusesMember,
  kStickyOthersEntry,
  kGroupOthersSplit,
  kSetGroupId,
  kLink,
  kCopyElsewhere,
  kAccountRuns,
  kCount
};
std::string_view FeatureText(Feature feature);

// The features of `layout` run by `runner`, from its description and the
// user file's walk.
std::vector<Feature> FeaturesOf(const Layout& layout, const PathWalk& user_walk,
                                const std::vector<TestAccount>& accounts,
                                uid_t runner);

}  // namespace nicktool::oracle

#endif  // NICKTOOL_TESTS_SUPPORT_ACCESS_LABELS_H_
