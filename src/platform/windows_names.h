// SPDX-License-Identifier: MIT
// Windows names read as text, on any system: where a typed path's root
// ends, whether it has Windows take the names after it as typed, and how
// Windows reads one name of it (trailing dots and blanks, device names).
// The Windows layer opens by these rules; the test fake's Windows mode
// follows the same ones.
#ifndef NICKTOOL_PLATFORM_WINDOWS_NAMES_H_
#define NICKTOOL_PLATFORM_WINDOWS_NAMES_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "core/text.h"
#include "platform/system.h"

namespace nicktool {

// True for A to Z and a to z, the letters a drive is named by.
template <typename Char>
constexpr bool IsDriveLetter(Char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// True when `name` is "UNC" in any letter case: after "\\?\", a share
// follows it.
template <typename Char>
constexpr bool IsUncName(std::basic_string_view<Char> name) {
  return name.size() == 3 && AsciiUpper(name[0]) == 'U' &&
         AsciiUpper(name[1]) == 'N' && AsciiUpper(name[2]) == 'C';
}

// How many leading characters of `path` ('/' separated) are its root: a
// drive ("C:" or "C:/"), a share ("//server/share/"), a device path
// ("//?/" or "//./" followed by a drive "C:/", by "UNC/server/share/" or by
// one device name and its '/'), the current drive's root ("/"); 0 for a
// relative path. Pure.
size_t WindowsRootLength(std::string_view path);

// The same for a full path of the system's own, separated by '\\'
// ("\\?\C:\", "\\?\UNC\server\share\", "C:\"). Pure.
size_t WindowsRootLength(std::wstring_view path);

// True when `path` ('/' separated) begins with "//?/": Windows then takes
// every name after the root as it is typed, trimming none. Pure.
bool WindowsNamesAsTyped(std::string_view path);

// True when `name` is one of the names Windows reads as a device wherever
// it stands in a path: CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9,
// in any letter case, with any extension ("nul.bbs") and with blanks
// before it ("CON .TXT"). Pure.
bool IsWindowsDeviceName(std::string_view name);

// `name`, one name of a path, as Windows opens it, by its `place`: a
// directory on the way loses a single trailing dot ("bbs." is "bbs"), the
// last name all its trailing dots and blanks; kAsIs keeps it as it is.
// "." and ".." stay. But for kAsIs, a name of dots only (or, last, of dots
// and blanks only) gives "", which names nothing. Pure.
std::string WindowsSpelling(std::string_view name, NamePlace place);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_NAMES_H_
