// SPDX-License-Identifier: MIT
// Windows paths as this program reads them, without looking anything up:
// which place a typed path's root names (where it ends, and how each name
// is read, are in platform/windows_names.h), and the "\\?\" form in which
// the held directories' paths are kept, so that the system takes every name
// in them literally.
#ifndef NICKTOOL_PLATFORM_WINDOWS_WINDOWS_PATHS_H_
#define NICKTOOL_PLATFORM_WINDOWS_WINDOWS_PATHS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/system.h"
#include "platform/windows_names.h"

namespace nicktool {

// Where a path's root leads: a fixed place, or a place that depends on the
// current directory or drive.
struct WindowsStart {
  // Empty when the root names no place ("//server" with no share).
  std::wstring path;
  // False: `path` is a full path in "\\?\" form, ending in '\\'. True: `path`
  // is to be made full against the current directory first ("." for a relative
  // path, "C:" for a drive's current directory, "\" for the current drive's
  // root).
  bool relative = false;
};

// The start of `path` (separated by '/'), read from its first
// WindowsRootLength(path) characters. A "//./" root, and a "//?/" one that
// names no drive ("//?/C:/"), share ("//?/UNC/server/share/") or volume
// ("//?/Volume{...}/"), name no place: a device is never opened as the
// start. Pure.
WindowsStart WindowsStartOf(std::string_view path);

// The full path `full` ("C:\BBS", "\\server\share\BBS") in "\\?\" form;
// one already in "\\?\" or "\\.\" form as it is. Pure.
std::wstring ExtendedPath(std::wstring_view full);

// The directory that holds the last name of the full path `path`; the
// root's own parent is the root, as Windows takes "..". Pure.
std::wstring ParentPath(std::wstring_view path);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_WINDOWS_PATHS_H_
