// SPDX-License-Identifier: MIT
// The --explain lines, made as the run meets their events and written at
// its end.
#include "cli/explain.h"

namespace nicktool {

namespace {
constexpr std::string_view kProgram = "nicktool: ";
}  // namespace

void Explanations::Add(std::string_view path, std::string_view what,
                       const std::optional<IoError>& cause) {
  std::string line(kProgram);
  line += path;
  line += ": ";
  line += what;
  if (cause) {
    line += ": ";
    line += SystemErrorText(*cause);
  }
  lines_.push_back(std::move(line));
}

void Explanations::AddFailure(const IoError& error) {
  std::string what(IoOpName(error.op));
  if (error.offset >= 0) {
    what += " at byte ";
    what += std::to_string(error.offset);
  }
  Add(error.path, what, error);
}

void Explanations::AddLine(std::string_view text) {
  std::string line(kProgram);
  line += text;
  lines_.push_back(std::move(line));
}

void Explanations::WriteTo(Console& console) const {
  for (const std::string& line : lines_) {
    console.WriteError(line + std::string(NativeLineEnd()));
  }
}

}  // namespace nicktool
