// SPDX-License-Identifier: MIT
// The printed form of a count: a sign position, the value, a trailing blank;
// values of eight digits or more in exponent form with seven significant
// digits.
#ifndef NICKTOOL_CONSOLE_COUNT_FORMAT_H_
#define NICKTOOL_CONSOLE_COUNT_FORMAT_H_

#include <cstdint>
#include <string>

namespace nicktool {

// Formats `value` exactly: " 0 ", " 120 ", "-1 ", " 1E+07 ",
// " 1.234568E+07 ". Never fails.
std::string FormatCount(int64_t value);

}  // namespace nicktool

#endif  // NICKTOOL_CONSOLE_COUNT_FORMAT_H_
