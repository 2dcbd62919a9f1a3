// SPDX-License-Identifier: MIT
// The console control handler, installed for the whole run. Ctrl-C,
// Ctrl-Break and a logoff do nothing. The console's close and shutdown
// events ask the run to end as a hang-up does: the handler sets a flag and
// holds the event (Windows ends the process once the handler returns) until
// the run has finished the record in hand and ended on its own.
#ifndef NICKTOOL_PLATFORM_WINDOWS_CONTROL_EVENTS_H_
#define NICKTOOL_PLATFORM_WINDOWS_CONTROL_EVENTS_H_

#include <atomic>

#include "platform/windows/console_api.h"
#include "platform/windows/windows_api.h"

namespace nicktool {

// The exit code Windows gives a console program closed by a control event.
inline constexpr UINT kControlExitCode = 0xC000013A;  // STATUS_CONTROL_C_EXIT

// Installs HandleControlEvent through `api`. Safe to call more than once.
void InstallControlEvents(ConsoleApi& api);

// The handler, as the system calls it on a thread of its own: TRUE for the
// break keys and a logoff (handled: nothing happens); for a close or a
// shutdown it sets the flag and returns TRUE only when
// ReleaseControlEvents() is called or the process ends. FALSE for any other
// event.
BOOL WINAPI HandleControlEvent(DWORD event);

// True once a close or shutdown event has come.
bool EndRequested();

// A manual-reset event, signalled when EndRequested() becomes true, so a wait
// on the console can end then. Made once, never closed.
HANDLE EndRequestedEvent();

// Lets held handler calls return. The run calls it only when it has ended
// everything it was doing; the tests call it to finish.
void ReleaseControlEvents();

// The state the handler and the run share, named so that the tests can put
// it back as it was at the start: the flag EndRequested() reads, and the
// event ReleaseControlEvents() sets (made once, never closed).
namespace control_events_state {
extern std::atomic<bool> end_requested;
HANDLE ReleaseEvent();
}  // namespace control_events_state

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_CONTROL_EVENTS_H_
