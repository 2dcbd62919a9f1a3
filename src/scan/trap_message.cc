// SPDX-License-Identifier: MIT
// The not-found message and the refusal line.
#include "scan/trap_message.h"

namespace nicktool {

void PrintNotFound(ConsoleWriter& out, std::string_view shown_path) {
  out.WriteText("ERROR: File ");
  out.WriteText(shown_path);
  out.WriteLine(" not found.  Type 'NICKTOOL ?' for help.");
  // WriteLine has already ended the message's line, so this second line end is what makes the
  // empty line.
  out.EndLine();
}

void PrintNotUsed(ConsoleWriter& out, std::string_view shown_path,
                  std::string_view reason) {
  out.WriteText("ERROR: File ");
  out.WriteText(shown_path);
  out.WriteText(" not used: ");
  out.WriteText(reason);
  // The full stop is added here, so a `reason` that ends in its own would show two.
  out.WriteLine(".");
  out.EndLine();
}

void PrintCannotUse(ConsoleWriter& out, std::string_view shown_path,
                    std::string_view reason) {
  // PrintNotUsed does not check for an empty reason and would print "not used: ." for one, so the
  // choice is made before either is called.
  if (reason.empty()) {
    PrintNotFound(out, shown_path);
  } else {
    PrintNotUsed(out, shown_path, reason);
  }
}

}  // namespace nicktool
