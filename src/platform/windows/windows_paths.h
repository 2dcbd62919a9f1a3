// SPDX-License-Identifier: MIT
// Windows paths as this program reads them, without looking anything up:
// where a typed path's root ends and which place it names, a name as
// Windows opens it, and the "\\?\" form in which the held directories'
// paths are kept, so that the system takes every name in them literally.
#ifndef NICKTOOL_PLATFORM_WINDOWS_WINDOWS_PATHS_H_
#define NICKTOOL_PLATFORM_WINDOWS_WINDOWS_PATHS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace nicktool {

// How many leading characters of `path` ('/' separated) are its root: a
// drive ("C:" or "C:/"), a share ("//server/share/"), a device path
// ("//?/" or "//./" followed by a drive "C:/", by "UNC/server/share/" or by
// one device name and its '/'), the current drive's root ("/"); 0 for a
// relative path. Pure.
size_t WindowsRootLength(std::string_view path);

// The same for a full path of the system's own, separated by '\\'
// ("\\?\C:\", "\\?\UNC\server\share\", "C:\"). Pure.
size_t WindowsRootLength(std::wstring_view path);

// `name`, one name of a path, as Windows opens it: where it is the path's
// last name, its trailing dots and blanks are dropped; a name before the
// last is taken as it is. "." and ".." stay; a name of dots only (or,
// last, of dots and blanks only) gives "", which names nothing. Pure.
std::string WindowsSpelling(std::string_view name, NamePlace place);

// Where a path's root leads: a fixed place, or a place that depends on the
// current directory or drive.
struct WindowsStart {
  // Empty when the root names no place ("//server" with no share).
  std::wstring path;
  // False: `path` is a full path in "\\?\" form (a typed "\\.\" too),
  // ending in '\\'. True: `path` is to be made full against the current
  // directory first ("." for a relative path, "C:" for a drive's current
  // directory, "\" for the current drive's root).
  bool relative = false;
};

// The start of `path` (separated by '/'), read from its first
// WindowsRootLength(path) characters. Pure.
WindowsStart WindowsStartOf(std::string_view path);

// The full path `full` ("C:\BBS", "\\server\share\BBS") in "\\?\" form;
// one already in "\\?\" or "\\.\" form as it is. Pure.
std::wstring ExtendedPath(std::wstring_view full);

// The directory that holds the last name of the full path `path`; the
// root's own parent is the root, as Windows takes "..". Pure.
std::wstring ParentPath(std::wstring_view path);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_WINDOWS_PATHS_H_
