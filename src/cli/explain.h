// SPDX-License-Identifier: MIT
// The lines --explain writes to standard error: for each refusal, failure,
// missing backup or early end of a run, the path as typed, what was being
// done, and the system's own error text where a failed call stands behind
// it.
#ifndef NICKTOOL_CLI_EXPLAIN_H_
#define NICKTOOL_CLI_EXPLAIN_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_result.h"
#include "platform/system.h"

namespace nicktool {

// A run's lines, in the order their events came.
class Explanations {
 public:
  // "nicktool: PATH: WHAT", then ": " and the system's text for `cause`
  // where there is one.
  void Add(std::string_view path, std::string_view what,
           const std::optional<IoError>& cause = std::nullopt);
  // A failed call: its path, what it was doing (its operation, with " at
  // byte N" where it failed at a byte) and the system's text.
  void AddFailure(const IoError& error);
  // "nicktool: TEXT", a line with no path.
  void AddLine(std::string_view text);

  // The lines so far, each without its line end.
  const std::vector<std::string>& lines() const { return lines_; }
  // Writes every line to standard error, each ending as the system's own
  // lines end.
  void WriteTo(Console& console) const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace nicktool

#endif  // NICKTOOL_CLI_EXPLAIN_H_
