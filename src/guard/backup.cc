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

bool MakeBackup(System& system, ConsoleWriter& out, const Invocation& call) {
  if (!call.option.makes_backup) return true;
  const std::optional<std::string> target = BackupName(call.user_file_path);
  if (!target ||
      BackupCommand(call.user_file_path, *target).size() > kMaxCommand) {
    ReportRunFailure(system, out, "Illegal function call");
    return false;
  }
  std::string_view source = call.user_file_path;
  while (!source.empty() && source.back() == ' ') source.remove_suffix(1);
  out.Flush();
  if (system.CopyFile(source, *target) == CopyResult::kNoMemory) {
    ReportRunFailure(system, out, "Out of memory");
    return false;
  }
  return true;
}

}  // namespace nicktool
