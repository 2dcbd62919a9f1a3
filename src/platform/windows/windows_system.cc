// SPDX-License-Identifier: MIT
// The Windows system: the performance counter as the monotonic clock, where
// a typed path starts, the console's control events, and the facets put
// together.
#include "platform/windows/windows_system.h"

#include "platform/windows/command_line.h"
#include "platform/windows/control_events.h"
#include "platform/windows/directory.h"
#include "platform/windows/windows_api.h"
#include "platform/windows/windows_paths.h"
#include "platform/windows_names.h"

namespace nicktool {

namespace {

// `path` made whole and plain ("." and ".." taken out, as Windows does);
// `path` itself when that fails.
std::wstring FullPath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD used = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (used == 0 || used >= size) return path;
  full.resize(used);
  return full;
}

}  // namespace

std::string_view NativeLineEnd() { return "\r\n"; }

std::unique_ptr<Platform> MakeSystem(int /*argc*/, char** /*argv*/) {
  // Windows hands a program one raw line; the C runtime's split of it into
  // arguments would lose the blanks and quotes the tail is read by.
  return std::make_unique<WindowsSystem>(GetCommandLineW(), SystemConsoleApi());
}

WindowsSystem::WindowsSystem(std::wstring_view command_line, ConsoleApi& api)
    : command_line_(ReadCommandTail(command_line)),
      handles_(api),
      console_(handles_),
      clock_(api),
      process_(handles_) {
  InstallControlEvents(api);
  // No message box may ask the operator what to do about a drive that is not
  // ready: such a failure is a failure like any other.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

WindowsClock::WindowsClock(ConsoleApi& api) : api_(api) {
  QueryPerformanceFrequency(&frequency_);
}

int64_t WindowsClock::NowNs() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const int64_t ticks = now.QuadPart;
  const int64_t per_second = frequency_.QuadPart;
  return ticks / per_second * 1'000'000'000 +
         ticks % per_second * 1'000'000'000 / per_second;
}

void WindowsClock::Pause(int64_t ns) { api_.Pause(WaitMilliseconds(ns)); }

Result<std::unique_ptr<Directory>> WindowsFileSystem::OpenStart(
    std::string_view path, std::string_view* rest) {
  *rest = path.substr(WindowsRootLength(path));
  const WindowsStart start = WindowsStartOf(path);
  if (start.path.empty()) {
    return IoError{.op = IoOp::kOpenStart,
                   .code = ERROR_BAD_PATHNAME,
                   .path = std::string(path)};
  }
  // Held in "\\?\" form from here on: the names appended to it are then
  // taken as they are, so a name on the way keeps its trailing dots and
  // blanks, and only the path's last name is spelled as Windows would.
  Result<std::unique_ptr<WindowsDirectory>> opened = OpenDirectoryAt(
      start.relative ? ExtendedPath(FullPath(start.path)) : start.path);
  if (!opened.ok()) {
    opened.error().op = IoOp::kOpenStart;
    opened.error().path = std::string(path);
    return std::move(opened.error());
  }
  return std::move(*opened);
}

size_t WindowsFileSystem::RootLength(std::string_view path) {
  return WindowsRootLength(path);
}

std::string WindowsFileSystem::SpelledAsOpened(std::string_view name,
                                               NamePlace place) {
  return WindowsSpelling(name, place);
}

bool WindowsFileSystem::NamesAsTyped(std::string_view path) {
  return WindowsNamesAsTyped(path);
}

bool WindowsFileSystem::IsDeviceName(std::string_view name) {
  return IsWindowsDeviceName(name);
}

bool WindowsProcess::TerminationPending() { return EndRequested(); }

void WindowsProcess::EndByTermination() {
  // The held control event returns once the process is gone.
  if (EndRequested()) ExitProcess(kControlExitCode);
}

void WindowsProcess::Finish() { handles_.PutBackInputMode(); }

}  // namespace nicktool
