// SPDX-License-Identifier: MIT
// The backup copy: the name rule and its refusals, then the copy itself,
// which the system makes without any command interpreter.
#include "guard/backup.h"

#include "console/run_failure.h"

namespace nicktool {

namespace {
// The longest copy command that could be run.
constexpr size_t kMaxCommand = 124;
// Characters cut from the end of the path: the blank and ".BBS".
constexpr size_t kCutFromPath = 5;
}  // namespace

std::optional<std::string> BackupName(std::string_view user_file_path) {
  if (user_file_path.size() < kCutFromPath) return std::nullopt;
  std::string name(
      user_file_path.substr(0, user_file_path.size() - kCutFromPath));
  name += ".BAK";
  return name;
}

std::string BackupCommand(std::string_view user_file_path,
                          std::string_view backup_name) {
  std::string command = "COPY ";
  command += user_file_path;
  command += backup_name;
  command += " >NUL";
  return command;
}

bool BackupRefused(System& system, ConsoleWriter& out, const Invocation& call) {
  if (!call.option.makes_backup) return false;
  const std::optional<std::string> target = BackupName(call.user_file_path);
  if (!target ||
      BackupCommand(call.user_file_path, *target).size() > kMaxCommand) {
    ReportRunFailure(system, out, "Illegal function call");
    return true;
  }
  return false;
}

bool MakeBackup(System& system, ConsoleWriter& out, const Invocation& call) {
  if (!call.option.makes_backup) return true;
  out.Flush();
  // Where no user file is found, the copy is still tried by the name as
  // typed, and fails as silently as any other copy.
  const std::optional<std::string> found = system.FindFile(call.typed_path);
  const std::string source = found.value_or(call.typed_path);
  const std::optional<std::string> target =
      BackupName(found ? *found + " " : call.typed_path);
  // A user file named like its own backup (X.BAK) gets no copy.
  if (!target || (found && system.FindFile(*target) == found)) return true;

  CopyResult result = system.CopyFile(source, *target);
  if (result == CopyResult::kNotReplaced) {
    result = system.CopyFileInPlace(source, *target);
  }
  switch (result) {
    case CopyResult::kNoMemory:
      ReportRunFailure(system, out, "Out of memory");
      return false;
    case CopyResult::kTargetLost:
      // The earlier backup is gone and there is no new one: clearing now
      // would leave the aliases nowhere.
      ReportRunFailure(system, out, "Illegal function call");
      return false;
    case CopyResult::kInterrupted:
      return false;
    case CopyResult::kCopied:
    case CopyResult::kFailed:
    case CopyResult::kNotReplaced:
      break;
  }
  return true;
}

}  // namespace nicktool
