// SPDX-License-Identifier: MIT
// The fake system's Windows mode: typed paths rooted and spelled by the
// Windows rules the real Windows layer follows, a drive's root as the stored
// root, names found whatever their letter case or by a short name, and a
// file that is open replaced in two moves.
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

#include "core/text.h"
#include "platform/temporary_name.h"
#include "platform/windows_names.h"
#include "support/fake_files.h"
#include "support/fake_system.h"

namespace nicktool {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace

size_t FakeSystem::RootLength(std::string_view path) {
  if (windows) return WindowsRootLength(path);
  return !path.empty() && path.front() == '/' ? 1 : 0;
}

std::string FakeSystem::SpelledAsOpened(std::string_view name,
                                        NamePlace place) {
  return windows ? WindowsSpelling(name, place) : std::string(name);
}

bool FakeSystem::NamesAsTyped(std::string_view path) {
  return windows && WindowsNamesAsTyped(path);
}

bool FakeSystem::IsDeviceName(std::string_view name) {
  return windows && IsWindowsDeviceName(name);
}

std::string FakeSystem::Found(const std::string& dir, std::string_view name) {
  const std::string joined = JoinStoredName(dir, name);
  if (!windows || name == "." || name == ".." || Entry(joined) != nullptr) {
    return joined;
  }
  const std::string prefix = dir.empty() ? "" : (dir == "/" ? "/" : dir + "/");
  for (const auto& [stored, file] : files) {
    if (stored.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string_view rest =
        std::string_view(stored).substr(prefix.size());
    if (rest.empty() || (prefix.empty() && rest.front() == '/')) continue;
    const size_t cut = rest.find('/');
    const std::string_view child = rest.substr(0, cut);
    const bool by_short = cut == std::string_view::npos &&
                          !file.short_name.empty() &&
                          SameIgnoringCase(file.short_name, name);
    if (by_short || SameIgnoringCase(child, name)) {
      return prefix + std::string(child);
    }
  }
  return joined;
}

Status RenameOverOpenFile(FakeSystem& system, const std::string& dir,
                          std::string_view from, std::string_view to) {
  const std::string source = system.Found(dir, from);
  const std::string target = system.Found(dir, to);
  const std::string aside_name = MovedAsideNameOf(to);
  const std::string aside = JoinStoredName(dir, aside_name);
  if (const Answer answer =
          system.Step({.kind = OpKind::kRename, .name = target, .to = aside});
      answer != Answer::kMade) {
    return system.Failure(IoOp::kRename, answer, to);
  }
  // A move that replaces nothing.
  if (system.Entry(aside) != nullptr) {
    return IoError{
        .op = IoOp::kRename, .code = EEXIST, .path = std::string(to)};
  }
  MoveStoredName(system, dir, target, aside, aside_name);
  if (const Answer answer =
          system.Step({.kind = OpKind::kRename, .name = source, .to = target});
      answer != Answer::kMade) {
    const IoError failed = system.Failure(IoOp::kRename, answer, from);
    if (system.Step({.kind = OpKind::kRename, .name = aside, .to = target}) ==
        Answer::kMade) {
      MoveStoredName(system, dir, aside, target, to);
    }
    return failed;
  }
  MoveStoredName(system, dir, source, target, to);
  // Emptied only where this is its one name (another may be the user file),
  // its length flushed, then its name removed.
  if (system.Step({.kind = OpKind::kRemove, .name = aside}) == Answer::kMade) {
    const uint64_t id = system.IdOf(aside);
    if (system.EntriesOf(id).size() == 1) {
      system.SetData(id, "");
      system.Truncated(id, 0);
      system.FileSynced(id);
    }
    system.Orphan(aside);
    system.files.erase(aside);
    system.NamesChanged({aside});
  }
  return {};
}

Result<std::unique_ptr<Directory>> FakeSystem::OpenWindowsStart(
    std::string_view path, std::string_view* rest) {
  const std::string_view root = path.substr(0, WindowsRootLength(path));
  *rest = path.substr(root.size());
  // The drive's letter and colon, where the root names a drive.
  std::string_view drive = root;
  if (drive.starts_with("//?/")) drive.remove_prefix(4);
  if (drive.ends_with('/')) drive.remove_suffix(1);
  const bool is_drive =
      drive.size() == 2 && IsDriveLetter(drive[0]) && drive[1] == ':';
  const bool here = root.empty() || (is_drive && root.size() == 2);
  const bool at_root = root == "/" || (is_drive && !here);
  // Shares and devices: the fake has none, and opens nothing for them.
  if (!at_root && !here) {
    return IoError{
        .op = IoOp::kOpenStart, .code = ENOENT, .path = std::string(path)};
  }
  if (const Answer given =
          Step({.kind = OpKind::kStart, .name = at_root ? "/" : "."});
      given != Answer::kMade) {
    return Failure(IoOp::kOpenStart, given, path);
  }
  return MakeFakeDirectory(*this, at_root ? "/" : "");
}

}  // namespace nicktool
