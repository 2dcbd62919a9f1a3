// SPDX-License-Identifier: MIT
// The fixed names beside a backup, for every system.
#include "platform/temporary_name.h"

#include "core/text.h"

namespace nicktool {

namespace {

std::string BesideBackup(std::string_view backup, std::string_view ending) {
  std::string name = ".nicktool-";
  for (const char c : backup) name += AsciiUpper(c);
  name += ending;
  return name;
}

}  // namespace

std::string TemporaryNameOf(std::string_view backup) {
  return BesideBackup(backup, ".tmp");
}

std::string MovedAsideNameOf(std::string_view backup) {
  return BesideBackup(backup, ".old");
}

}  // namespace nicktool
