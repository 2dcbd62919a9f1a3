// SPDX-License-Identifier: MIT
// The control handler's state lives in the process, as the handler does.
#include "platform/windows/control_events.h"

#include <atomic>

namespace nicktool {

namespace control_events_state {

std::atomic<bool> end_requested{false};

// Signalled when held events may return.
HANDLE ReleaseEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

}  // namespace control_events_state

namespace {

using control_events_state::end_requested;
using control_events_state::ReleaseEvent;

}  // namespace

HANDLE EndRequestedEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

void InstallControlEvents(ConsoleApi& api) {
  // Made now, not in the handler's thread.
  ReleaseEvent();
  EndRequestedEvent();
  api.InstallControlHandler(HandleControlEvent);
}

BOOL WINAPI HandleControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return TRUE;
    // Windows sends a logoff to services only, and on any user's logoff: a
    // service's run goes on, and an interactive run is ended by the system
    // with its session anyway. Handled, so the default handler does not end
    // the process either.
    case CTRL_LOGOFF_EVENT:
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      end_requested.store(true);
      SetEvent(EndRequestedEvent());
      WaitForSingleObject(ReleaseEvent(), INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

bool EndRequested() { return end_requested.load(); }

void ReleaseControlEvents() { SetEvent(ReleaseEvent()); }

}  // namespace nicktool
