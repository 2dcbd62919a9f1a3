// The ten seconds in which the operator can call off clearing every alias.
#ifndef NICKTOOL_GUARD_ABORT_WINDOW_H_
#define NICKTOOL_GUARD_ABORT_WINDOW_H_

#include <cstdint>

#include "console/console_writer.h"
#include "platform/system.h"

namespace nicktool {

// 182 ticks of the PC clock, which ticks 18.2065 times a second.
inline constexpr int64_t kAbortWindowNs =
    182LL * 1'000'000'000 * 10'000 / 182'065;
// How long one poll waits for a key, so the wait does not spin.
inline constexpr int64_t kPollWaitNs = 5'000'000;

// Prints the warning and waits for a key for the length of the window. A key
// (or the end of redirected input) ends the program with no further output;
// when the window runs out the function returns and the scan goes on.
void RunAbortWindow(System& system, ConsoleWriter& out);

}  // namespace nicktool

#endif  // NICKTOOL_GUARD_ABORT_WINDOW_H_
