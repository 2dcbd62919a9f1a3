// SPDX-License-Identifier: MIT
// Puts the console control handler's state back as it was at the start, so
// each test of the handler starts with no close or shutdown seen.
#ifndef NICKTOOL_TESTS_SUPPORT_WINDOWS_CONTROL_EVENTS_RESET_H_
#define NICKTOOL_TESTS_SUPPORT_WINDOWS_CONTROL_EVENTS_RESET_H_

namespace nicktool {

// Forgets an earlier close or shutdown request and unsets both events.
// Call only while no handler call is held.
void ResetControlEventsForTest();

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_WINDOWS_CONTROL_EVENTS_RESET_H_
