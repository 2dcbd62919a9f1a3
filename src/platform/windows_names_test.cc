// SPDX-License-Identifier: MIT
// Windows names read as text, on every system: the trims of the Win32 path
// normalisation by a name's place, none after "\\?\", and device names.
#include "platform/windows_names.h"

#include <gtest/gtest.h>

namespace nicktool {
namespace {

TEST(WindowsNameRules, EachPlaceTrimsAsWindowsOpensIt) {
  const struct {
    const char* name;
    const char* on_the_way;
    const char* last;
    const char* as_is;
  } kCases[] = {
      {"USER.BBS", "USER.BBS", "USER.BBS", "USER.BBS"},
      // A directory loses one trailing dot; the last name all of them.
      {"USER.BBS.", "USER.BBS", "USER.BBS", "USER.BBS."},
      {"bbs..", "bbs.", "bbs", "bbs.."},
      {"USER.BBS. .", "USER.BBS. ", "USER.BBS", "USER.BBS. ."},
      // Blanks go from the last name only.
      {"d ", "d ", "d", "d "},
      {"d .", "d ", "d", "d ."},
      {"A.B C", "A.B C", "A.B C", "A.B C"},
      {".", ".", ".", "."},
      {"..", "..", "..", ".."},
      // Dots only name nothing, but as they are; dots and blanks only,
      // last.
      {"...", "", "", "..."},
      {"....", "", "", "...."},
      {". .", ". ", "", ". ."},
      {" ", " ", "", " "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WindowsSpelling(c.name, NamePlace::kOnTheWay), c.on_the_way);
    EXPECT_EQ(WindowsSpelling(c.name, NamePlace::kLast), c.last);
    EXPECT_EQ(WindowsSpelling(c.name, NamePlace::kAsIs), c.as_is);
  }
}

TEST(WindowsNameRules, DeviceNamesInAnyCaseWithAnyExtension) {
  const struct {
    const char* name;
    bool device;
  } kCases[] = {
      {"CON", true},        {"prn", true},      {"Aux", true},
      {"NUL", true},        {"COM1", true},     {"com9", true},
      {"LPT1", true},       {"lpt9.txt", true}, {"NUL.BBS", true},
      {"con.tar.gz", true}, {"CON .TXT", true}, {"COM0", false},
      {"COM10", false},     {"LPT", false},     {"CONSOLE", false},
      {"XCON", false},      {" CON", false},    {".CON", false},
      {"USER.CON", false},  {"", false},        {"COM1X.BBS", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsWindowsDeviceName(c.name), c.device);
  }
}

TEST(WindowsNameRules, OnlyADevicePathOfQuestionMarkTakesNamesAsTyped) {
  EXPECT_TRUE(WindowsNamesAsTyped("//?/C:/BBS/USER.BBS."));
  EXPECT_TRUE(WindowsNamesAsTyped("//?/UNC/server/share/X"));
  for (const char* path : {"C:/BBS/USER.BBS.", "//./C:/X", "//server/share/X",
                           "/?/X", "USER.BBS"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(WindowsNamesAsTyped(path));
  }
}

}  // namespace
}  // namespace nicktool
