// SPDX-License-Identifier: MIT
// The two options that may come before the command tail: --explain and
// --exit-status, each as an exact first argument of its own, in any letter
// case, at most once and in either order. The rest is the command tail.
#ifndef NICKTOOL_CORE_LEADING_OPTIONS_H_
#define NICKTOOL_CORE_LEADING_OPTIONS_H_

#include <string_view>

namespace nicktool {

struct LeadingOptions {
  // Standard error gets a line for each refusal, failure, missing backup or
  // early end, with the system's own error text.
  bool explain = false;
  // The exit status says what happened.
  bool exit_status = false;
};

// Whether `word`, a whole first argument, is one of the two options that
// `taken` does not hold yet; if so it is added to `taken`. Pure.
bool TakeLeadingOption(std::string_view word, LeadingOptions* taken);

}  // namespace nicktool

#endif  // NICKTOOL_CORE_LEADING_OPTIONS_H_
