// SPDX-License-Identifier: MIT
// Comparing and folding texts with the letters a to z and A to Z as one.
#include "scan/folded_text.h"

namespace nicktool {

bool FoldedEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldLetter(a[i]) != FoldLetter(b[i])) return false;
  }
  return true;
}

std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = FoldLetter(c);
  return folded;
}

}  // namespace nicktool
