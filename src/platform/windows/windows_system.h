// SPDX-License-Identifier: MIT
// The real system of a Windows machine, facet by facet: the clock, the file
// system and the process, each a class of its own beside the console
// (console.h), and the platform object that holds one of each for the run
// with the raw command line.
#ifndef NICKTOOL_PLATFORM_WINDOWS_WINDOWS_SYSTEM_H_
#define NICKTOOL_PLATFORM_WINDOWS_WINDOWS_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/system.h"
#include "platform/windows/console.h"
#include "platform/windows/console_api.h"
#include "platform/windows/console_handles.h"
#include "platform/windows/windows_api.h"

namespace nicktool {

// The performance counter, and Sleep through `api` (which outlives this).
class WindowsClock final : public Clock {
 public:
  explicit WindowsClock(ConsoleApi& api);

  int64_t NowNs() override;
  // Whole milliseconds, at most a minute at a time.
  void Pause(int64_t ns) override;
  // A Windows console program is not stopped and continued.
  bool ResumedSinceLastAsked() override { return false; }

 private:
  ConsoleApi& api_;
  LARGE_INTEGER frequency_{};
};

// Disk files by their paths (directory.h), typed paths rooted and spelled
// by the Windows rules (windows_paths.h, platform/windows_names.h).
class WindowsFileSystem final : public FileSystem {
 public:
  // A drive's root ("C:/"), a drive's current directory ("C:"), a share
  // ("//server/share/"), a device path's drive, share or device ("//?/C:/",
  // "//?/UNC/server/share/"), the current drive's root ("/x"), or else the
  // current directory (see WindowsRootLength), held by its "\\?\" path.
  // ERROR_BAD_PATHNAME where the root names no place.
  Result<std::unique_ptr<Directory>> OpenStart(std::string_view path,
                                               std::string_view* rest) override;
  size_t RootLength(std::string_view path) override;
  std::string SpelledAsOpened(std::string_view name, NamePlace place) override;
  bool NamesAsTyped(std::string_view path) override;
  bool IsDeviceName(std::string_view name) override;
  // Windows numbers no users: -1.
  int64_t CurrentUser() override { return -1; }
};

// A close or shutdown event of the console (control_events.h; a logoff is
// ignored); the end puts console input's mode back through `handles`, which
// outlive this.
class WindowsProcess final : public Process {
 public:
  explicit WindowsProcess(ConsoleHandles& handles) : handles_(handles) {}

  bool TerminationPending() override;
  // After such an event the process ends here, with the exit code Windows
  // gives a console program closed that way.
  void EndByTermination() override;
  void Finish() override;

 private:
  ConsoleHandles& handles_;
};

class WindowsSystem final : public Platform {
 public:
  // Reads `command_line` (GetCommandLineW's text) and the console's state
  // through `api`, and installs the control handler for the rest of the
  // run.
  WindowsSystem(std::wstring_view command_line, ConsoleApi& api);

  System Facets() override {
    return {console_, console_, clock_, files_, process_, command_line_};
  }

 private:
  RawCommandLine command_line_;
  ConsoleHandles handles_;
  WindowsConsole console_;
  WindowsClock clock_;
  WindowsFileSystem files_;
  WindowsProcess process_;
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_WINDOWS_SYSTEM_H_
