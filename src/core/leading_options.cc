// SPDX-License-Identifier: MIT
// The leading options, told by their whole word.
#include "core/leading_options.h"

namespace nicktool {

namespace {

// `word` equal to `upper` (A to Z, digits and '-') in any letter case.
bool IsWord(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    const char c = word[i] >= 'a' && word[i] <= 'z'
                       ? static_cast<char>(word[i] - 'a' + 'A')
                       : word[i];
    if (c != upper[i]) return false;
  }
  return true;
}

}  // namespace

bool TakeLeadingOption(std::string_view word, LeadingOptions* taken) {
  if (!taken->explain && IsWord(word, "--EXPLAIN")) {
    taken->explain = true;
    return true;
  }
  if (!taken->exit_status && IsWord(word, "--EXIT-STATUS")) {
    taken->exit_status = true;
    return true;
  }
  return false;
}

}  // namespace nicktool
