// The ways the program ends. Each end throws ProgramEnd, which unwinds to the
// top of the run, so every file closes and the terminal is restored on the
// way; the exit status is 0 on every path.
#ifndef NICKTOOL_CONSOLE_PROGRAM_END_H_
#define NICKTOOL_CONSOLE_PROGRAM_END_H_

#include <exception>
#include <string_view>

#include "console/console_writer.h"
#include "platform/system.h"

namespace nicktool {

// Thrown to end the program; caught once, at the top of the run.
class ProgramEnd final : public std::exception {
 public:
  const char* what() const noexcept override { return "program end"; }
};

// The normal end. Never returns.
[[noreturn]] void EndProgram();

// The run-time failure report for `message` ("Illegal function call",
// "Out of memory"): one whole line, then, when neither standard input nor
// standard output is redirected, a prompt and a wait for one key. Then the
// normal end. Never returns.
[[noreturn]] void FailRun(System& system, ConsoleWriter& out,
                          std::string_view message);

}  // namespace nicktool

#endif  // NICKTOOL_CONSOLE_PROGRAM_END_H_
