// SPDX-License-Identifier: MIT
// The Windows system: the performance counter as the monotonic clock, and
// the file and console pieces put together.
#include "platform/windows/windows_system.h"

#include "platform/windows/control_events.h"
#include "platform/windows/directory.h"
#include "platform/windows/file.h"
#include "platform/windows/windows_api.h"

namespace nicktool {

std::string_view NativeLineEnd() { return "\r\n"; }

std::unique_ptr<Platform> MakeSystem(int /*argc*/, char** /*argv*/) {
  // Windows hands a program one raw line; the C runtime's split of it into
  // arguments would lose the blanks and quotes the tail is read by.
  return std::make_unique<WindowsSystem>(GetCommandLineW(), SystemConsoleApi());
}

WindowsSystem::WindowsSystem(std::wstring_view command_line, ConsoleApi& api)
    : command_line_(ReadCommandTail(command_line)), console_(api) {
  InstallControlEvents(api);
  // No message box may ask the operator what to do about a drive that is not
  // ready: such a failure is a failure like any other.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  QueryPerformanceFrequency(&frequency_);
}

WindowsSystem::~WindowsSystem() { Finish(); }

KeyPoll WindowsSystem::PollKey(int64_t wait_ns) {
  if (nicktool::EndRequested()) return KeyPoll::kEndOfInput;
  return console_.PollKey(wait_ns);
}

int64_t WindowsSystem::NowNs() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const int64_t ticks = now.QuadPart;
  const int64_t per_second = frequency_.QuadPart;
  return ticks / per_second * 1'000'000'000 +
         ticks % per_second * 1'000'000'000 / per_second;
}

Result<std::unique_ptr<Directory>> WindowsSystem::OpenStart(
    std::string_view path, std::string_view* rest) {
  return OpenStartDirectory(path, rest);
}

bool WindowsSystem::TerminationPending() { return EndRequested(); }

void WindowsSystem::EndByTermination() {
  // The held control event returns once the process is gone.
  if (EndRequested()) ExitProcess(kControlExitCode);
}

void WindowsSystem::Finish() { console_.LeaveKeyMode(); }

}  // namespace nicktool
