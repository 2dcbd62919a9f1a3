// SPDX-License-Identifier: MIT
// The real system of a Windows machine, every facet of it: the raw command
// line, the console or redirected handles, disk files and the tick count.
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

class WindowsSystem final : public Platform,
                            public Console,
                            public Keyboard,
                            public Clock,
                            public FileSystem,
                            public Process {
 public:
  // Reads `command_line` (GetCommandLineW's text) and the console's state
  // through `api`, and installs the control handler for the rest of the
  // run.
  WindowsSystem(std::wstring_view command_line, ConsoleApi& api);
  ~WindowsSystem() override;

  System Facets() override {
    return {*this, *this, *this, *this, *this, command_line_};
  }

  // Console: the console or a redirected handle.
  bool StdoutRedirected() override { return console_.stdout_redirected(); }
  int LineWidth() override { return console_.width(); }
  // The console gets the PC's bytes from the console writer, which this
  // system turns into UTF-16 for WriteConsoleW by the code-page-437 table,
  // so every byte shows as its PC glyph whatever the console's code page.
  GlyphForm Glyphs() override { return GlyphForm::kPcBytes; }
  size_t Write(std::string_view bytes) override {
    console_.Write(bytes);
    return bytes.size();
  }
  // An anonymous pipe offers no write that returns at once: the plain one.
  size_t WriteAtOnce(std::string_view bytes) override { return Write(bytes); }
  void WriteError(std::string_view bytes) override {
    console_.WriteError(bytes);
  }

  // Keyboard: console input, or a redirected handle.
  bool StdinRedirected() override { return console_.stdin_redirected(); }
  bool BeginKeyPoll() override { return console_.EnterKeyMode(); }
  void EndKeyPoll() override { console_.LeaveKeyMode(); }
  // A closing console ends the input: the abort window then ends the run
  // without touching the user file.
  KeyPoll PollKey(int64_t wait_ns) override;
  void DropTypedAhead() override { console_.DropTypedAhead(); }

  // Clock: the performance counter and Sleep.
  int64_t NowNs() override;
  void Pause(int64_t ns) override { console_.Pause(ns); }
  // A Windows console program is not stopped and continued.
  bool ResumedSinceLastAsked() override { return false; }

  // FileSystem.
  Result<std::unique_ptr<Directory>> OpenStart(std::string_view path,
                                               std::string_view* rest) override;
  size_t RootLength(std::string_view path) override {
    return WindowsRootLength(path);
  }
  std::string SpelledAsOpened(std::string_view name, NamePlace place) override {
    return WindowsSpelling(name, place);
  }
  bool NamesAsTyped(std::string_view path) override {
    return WindowsNamesAsTyped(path);
  }
  bool IsDeviceName(std::string_view name) override {
    return IsWindowsDeviceName(name);
  }
  // Windows numbers no users: -1.
  int64_t CurrentUser() override { return -1; }

  // Process: a close or shutdown event of the console (a logoff is
  // ignored).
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
