// SPDX-License-Identifier: MIT
// Windows paths read as text: roots and the places they name, the "\\?\"
// form and parents.
#include "platform/windows/windows_paths.h"

#include <gtest/gtest.h>

namespace nicktool {
namespace {

// Each row gives one path to both WindowsRootLength and WindowsStartOf. The length is checked even
// where no place is named: "//server" has no further '/', so its root is all 8 characters, but it
// holds one name where a server and a share are wanted, and the start is empty.
TEST(WindowsPaths, RootsAndThePlacesTheyName) {
  const struct {
    const char* path;
    // Counts the root's closing '/' when there is one: 15 for "//server/share/", 14 without it.
    // The start is the same for both, as WindowsStartOf adds its own final backslash.
    size_t root;
    const wchar_t* start;  // "" when the root names no place
    bool relative;
  } kCases[] = {
      {"C:/BBS/USER.BBS", 3, L"\\\\?\\C:\\", false},
      {"C:USER.BBS", 2, L"C:", true},
      {"c:", 2, L"c:", true},
      {"//server/share/USER.BBS", 15, L"\\\\?\\UNC\\server\\share\\", false},
      {"//server/share", 14, L"\\\\?\\UNC\\server\\share\\", false},
      {"//server", 8, L"", false},
      {"///share/USER.BBS", 9, L"", false},
      {"/BBS/USER.BBS", 1, L"\\", true},
      {"BBS/USER.BBS", 0, L".", true},
      {"1:/X", 0, L".", true},
      // Device paths: "?" or "." is no server.
      {"//?/C:/BBS/USER.BBS", 7, L"\\\\?\\C:\\", false},
      {"//?/C:", 6, L"\\\\?\\C:\\", false},
      {"//?/UNC/server/share/BBS/USER.BBS", 21, L"\\\\?\\UNC\\server\\share\\",
       false},
      {"//?/unc/server/share/USER.BBS", 21, L"\\\\?\\unc\\server\\share\\",
       false},
      {"//?/UNC/server/share", 20, L"\\\\?\\UNC\\server\\share\\", false},
      {"//?/UNC/server", 14, L"", false},
      {"//?/UNC//share/USER.BBS", 15, L"", false},
      {"//?/Volume{1}/USER.BBS", 14, L"\\\\?\\Volume{1}\\", false},
      {"//?/volume{1}", 13, L"\\\\?\\volume{1}\\", false},
      // A device is never a start: "\\.\" reaches devices only, and
      // after "\\?\" only a drive, a share or a volume is a place.
      {"//./C:/USER.BBS", 7, L"", false},
      {"//./pipe/board", 9, L"", false},
      {"//./NUL", 7, L"", false},
      {"//./COM1/X", 9, L"", false},
      {"//?/COM1/X", 9, L"", false},
      {"//?/GLOBALROOT/Device/Serial0", 15, L"", false},
      {"//?/Volume{/X", 12, L"", false},
      {"//?//USER.BBS", 5, L"", false},
      {"//?", 3, L"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(WindowsRootLength(c.path), c.root);
    const WindowsStart start = WindowsStartOf(c.path);
    EXPECT_EQ(start.path, c.start);
    // With an empty start `relative` means nothing, so the value in those rows is only a filler.
    if (!start.path.empty()) {
      EXPECT_EQ(start.relative, c.relative);
    }
  }
}

// In "\\?\C:\BBS" the root is 7 characters and the last backslash is at index 6, inside it, so the
// parent is the root with its backslash kept. In "\\?\C:\BBS\DATA" the cut is at index 10, past
// the root, and the parent ends without one.
TEST(WindowsPaths, ExtendedFormsAndParents) {
  const struct {
    const wchar_t* full;
    const wchar_t* extended;
    const wchar_t* parent;  // of the extended form
  } kCases[] = {
      {L"C:\\BBS\\DATA", L"\\\\?\\C:\\BBS\\DATA", L"\\\\?\\C:\\BBS"},
      {L"C:\\BBS", L"\\\\?\\C:\\BBS", L"\\\\?\\C:\\"},
      {L"C:\\", L"\\\\?\\C:\\", L"\\\\?\\C:\\"},
      {L"C:\\d \\e.", L"\\\\?\\C:\\d \\e.", L"\\\\?\\C:\\d "},
      {L"\\\\server\\share\\BBS", L"\\\\?\\UNC\\server\\share\\BBS",
       L"\\\\?\\UNC\\server\\share\\"},
      {L"\\\\server\\share\\", L"\\\\?\\UNC\\server\\share\\",
       L"\\\\?\\UNC\\server\\share\\"},
      {L"\\\\?\\C:\\BBS", L"\\\\?\\C:\\BBS", L"\\\\?\\C:\\"},
      {L"\\\\.\\pipe\\", L"\\\\.\\pipe\\", L"\\\\.\\pipe\\"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.full)));
    const std::wstring extended = ExtendedPath(c.full);
    EXPECT_EQ(extended, c.extended);
    // Takes the computed form, not the expected one, so a wrong ExtendedPath can fail this check
    // too.
    EXPECT_EQ(ParentPath(extended), c.parent);
  }
}

}  // namespace
}  // namespace nicktool
