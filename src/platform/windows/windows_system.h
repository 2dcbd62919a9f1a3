// SPDX-License-Identifier: MIT
// The System of a Windows machine: the raw command line, the console or
// redirected handles, disk files and the tick count.
#ifndef NICKTOOL_PLATFORM_WINDOWS_WINDOWS_SYSTEM_H_
#define NICKTOOL_PLATFORM_WINDOWS_WINDOWS_SYSTEM_H_

#include <string>

#include "platform/system.h"
#include "platform/windows/command_line.h"
#include "platform/windows/console.h"
#include "platform/windows/directory.h"
#include "platform/windows/file.h"
#include "platform/windows/windows_paths.h"

namespace nicktool {

class WindowsSystem final : public System {
 public:
  // Reads `command_line` (GetCommandLineW's text) and the console's state
  // through `api`, and installs the control handler for the rest of the
  // run.
  WindowsSystem(std::wstring_view command_line, ConsoleApi& api);
  ~WindowsSystem() override;

  RawCommandLine CommandLine() override { return command_line_; }
  bool StdoutRedirected() override { return console_.stdout_redirected(); }
  bool StdinRedirected() override { return console_.stdin_redirected(); }
  int LineWidth() override { return console_.width(); }
  // The console gets UTF-8 from the console writer, which this system turns
  // into UTF-16 for WriteConsoleW, so every byte shows as its PC glyph
  // whatever the console's code page.
  bool ConsoleUtf8() override { return true; }
  void Write(std::string_view bytes) override;
  void BeginKeyPoll() override { console_.EnterKeyMode(); }
  void EndKeyPoll() override { console_.LeaveKeyMode(); }
  // A closing console ends the input: the abort window then ends the run
  // without touching the user file.
  KeyPoll PollKey(int64_t wait_ns) override;
  void WaitForAnyKey() override;
  // A Windows console program is not stopped and continued.
  bool ResumedSinceLastAsked() override { return false; }
  int64_t NowNs() override;
  size_t RootLength(std::string_view path) override {
    return WindowsRootLength(path);
  }
  std::string SpelledAsOpened(std::string_view name, NamePlace place) override {
    return WindowsSpelling(name, place);
  }
  std::unique_ptr<Directory> OpenStart(std::string_view path,
                                       std::string_view* rest) override;
  // Windows numbers no users: -1.
  int64_t CurrentUser() override { return -1; }
  // A close or shutdown event of the console (a logoff is ignored).
  bool TerminationPending() override;
  // After such an event the process ends here, with the exit code Windows
  // gives a console program closed that way.
  void EndByTermination() override;
  void Finish() override;

 private:
  RawCommandLine command_line_;
  WindowsConsole console_;
  LARGE_INTEGER frequency_{};
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_WINDOWS_SYSTEM_H_
