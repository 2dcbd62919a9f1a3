// SPDX-License-Identifier: MIT
// The two lines a run ends with when it cannot use the user file (or the
// copy): the failure trap's not-found message, and the refusal line of a
// file this program's own rules refuse.
#ifndef NICKTOOL_SCAN_TRAP_MESSAGE_H_
#define NICKTOOL_SCAN_TRAP_MESSAGE_H_

#include <string_view>

#include "console/console_writer.h"

namespace nicktool {

// "ERROR: File ", `shown_path`, " not found.  Type 'NICKTOOL ?' for help.",
// then an empty line.
void PrintNotFound(ConsoleWriter& out, std::string_view shown_path);

// "ERROR: File ", `shown_path`, " not used: ", `reason`, then "." as the
// line's last item, each an item of the fit rule; then an empty line.
void PrintNotUsed(ConsoleWriter& out, std::string_view shown_path,
                  std::string_view reason);

// Either: the refusal line where `reason` is not empty, else the not-found
// message.
void PrintCannotUse(ConsoleWriter& out, std::string_view shown_path,
                    std::string_view reason);

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_TRAP_MESSAGE_H_
