// SPDX-License-Identifier: MIT
// Count formatting, done on the exact integer so no count is ever rounded
// below eight digits.
#include "console/count_format.h"

#include <string>

namespace nicktool {

std::string FormatCount(int64_t value) {
  std::string out(1, value < 0 ? '-' : ' ');
  // Magnitude as unsigned so the most negative value needs no special case.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value)
                                 : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  if (digits.size() <= 7) {
    return out + digits + ' ';
  }
  // Exponent form: keep seven significant digits, rounding from the eighth
  // (upward from 5). A carry out of the top digit bumps the exponent.
  int exponent = static_cast<int>(digits.size()) - 1;
  std::string kept = digits.substr(0, 7);
  if (digits[7] >= '5') {
    int i = 6;
    while (i >= 0 && kept[i] == '9') {
      kept[i] = '0';
      --i;
    }
    if (i < 0) {
      kept.insert(kept.begin(), '1');
      kept.pop_back();
      ++exponent;
    } else {
      ++kept[i];
    }
  }
  while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
  out += kept[0];
  if (kept.size() > 1) {
    out += '.';
    out.append(kept, 1);
  }
  out += "E+";
  if (exponent < 10) out += '0';
  out += std::to_string(exponent);
  out += ' ';
  return out;
}

}  // namespace nicktool
