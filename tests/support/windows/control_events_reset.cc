// SPDX-License-Identifier: MIT
// The control handler's state put back for the next test.
#include "support/windows/control_events_reset.h"

#include "platform/windows/control_events.h"

namespace nicktool {

void ResetControlEventsForTest() {
  control_events_state::end_requested.store(false);
  ResetEvent(EndRequestedEvent());
  ResetEvent(control_events_state::ReleaseEvent());
}

}  // namespace nicktool
