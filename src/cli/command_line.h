// SPDX-License-Identifier: MIT
// The front of the program: the command tail, and the dispatch on it that
// answers the command line or makes the run's invocation.
#ifndef NICKTOOL_CLI_COMMAND_LINE_H_
#define NICKTOOL_CLI_COMMAND_LINE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_writer.h"
#include "core/invocation.h"
#include "platform/system.h"

namespace nicktool {

// The command tail, and how much of it is a path handed over whole.
class CommandTail {
 public:
  // The tail of the bytes `typed`, as the tail rules left them (see
  // MakeCommandTail) but for upper-casing, which is done here: its first
  // `whole_path` bytes (at most all of them) are a path the system handed
  // over whole, 0 where the tail splits at its first blank; double quotes
  // are in it for the program to take off where `quotes_in_text` (see
  // RawCommandLine).
  explicit CommandTail(std::string typed, size_t whole_path = 0,
                       bool quotes_in_text = false);

  // The tail with a to z upper-cased: what option codes are matched in.
  const std::string& text() const { return text_; }
  // The same tail before a to z were upper-cased, as long as text(): the
  // bytes the paths are made of.
  const std::string& typed() const { return typed_; }
  // The length of the path at the start of the tail when the system handed
  // it over whole (a blank follows it when more text does); 0 when the tail
  // splits at its first blank.
  size_t whole_path() const { return whole_path_; }
  bool quotes_in_text() const { return quotes_in_text_; }

 private:
  std::string typed_;
  std::string text_;
  size_t whole_path_;
  bool quotes_in_text_;
};

// Applies the command-tail rules to the raw command line: leading blanks
// skipped, cut at the first CR or NUL, a to z upper-cased. A whole path
// loses the leading blanks too; when the cut falls inside it, what is left
// of it is the whole tail.
CommandTail MakeCommandTail(const RawCommandLine& raw);

// What a command line asks for as a whole, before any path or option code
// is looked for in it.
enum class WholeLineAnswer {
  kUsage,    // the banner and the usage text
  kHelp,     // the help lines alone, with no banner
  kVersion,  // the version lines alone, with no banner
};

// The answer the whole command tail asks for: the usage text for an empty
// tail and one that begins with '?'; the help for "--help" and "-h"; the
// version for "--version"; in any letter case, trailing blanks dropped.
// Nothing for any other tail, which is a path and perhaps an option code.
std::optional<WholeLineAnswer> FindWholeLineAnswer(
    const CommandTail& command_tail);

// Why dispatch answered the command line itself, and the run ends there.
enum class DispatchEnd {
  kNotUnderstood,   // an option code it does not know
  kCopyPathWanted,  // --restore with no copy's path (or one not understood)
  kNotImplemented,  // -LD, -CD, -LDC
  kJoke,            // -LSD
};

// What dispatch found: the run to make, or why there is none.
struct Dispatched {
  std::optional<Invocation> invocation;
  DispatchEnd end = DispatchEnd::kNotUnderstood;  // where there is none
};

// For a tail with no whole-line answer: answers the option codes that do no
// work and returns no invocation but why, after which the program ends;
// otherwise returns the user file's path (MakeCommandPath, with the blanks
// that separated it from the option code) and the option's row, having
// printed nothing. An option code that begins with "--RESTORE" and a blank
// is --restore: the rest of the tail is the copy's path (where quotes are in
// the text, a path in double quotes without them, and one with more text
// after its closing quote is not understood).
Dispatched Dispatch(const CommandTail& command_tail, ConsoleWriter& out);

}  // namespace nicktool

#endif  // NICKTOOL_CLI_COMMAND_LINE_H_
