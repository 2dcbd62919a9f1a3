// SPDX-License-Identifier: MIT
// The signals ignored for the whole run.
#include "platform/posix/posix_signals.h"

#include <signal.h>

#include <initializer_list>

namespace nicktool {

void IgnoreSignalsThatMustNotStopTheRun() {
  for (int signo : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ}) {
    signal(signo, SIG_IGN);
  }
}

}  // namespace nicktool
