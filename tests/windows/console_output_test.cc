// SPDX-License-Identifier: MIT
// What reaches a Windows console: the whole program on a scripted console
// shows every byte as its PC glyph through WriteConsoleW, never as a
// control code, whatever the console's code page.
#include <gtest/gtest.h>

#include "cli/run.h"
#include "console/console_writer.h"
#include "platform/windows/windows_system.h"
#include "support/windows/fake_console_api.h"

namespace nicktool {
namespace {

TEST(ConsoleOutput, EveryByteShowsAsOneGlyphAndNoneAsAControlCode) {
  FakeConsoleApi api;
  WindowsSystem system(L"nicktool.exe", api);
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  {
    ConsoleWriter out(system.Facets().console);
    out.WriteRaw(all);
    out.Flush();
  }
  const std::wstring& shown = api.console_text;
  ASSERT_EQ(shown.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    EXPECT_GE(shown[b], L' ');
    if (b >= 0x20 && b <= 0x7E) {
      EXPECT_EQ(shown[b], static_cast<wchar_t>(b));
    }
  }
  const struct {
    int byte;
    wchar_t glyph;
  } known[] = {{0x00, L' '},      {0x01, L'\u263A'}, {0x0D, L'\u266A'},
               {0x1B, L'\u2190'}, {0x7F, L'\u2302'}, {0xB1, L'\u2592'},
               {0xE1, L'\u00DF'}, {0xFF, L'\u00A0'}};
  for (const auto& k : known) EXPECT_EQ(shown[k.byte], k.glyph) << k.byte;
  EXPECT_TRUE(api.file_bytes.empty());
}

TEST(ConsoleOutput, TheBannerOnAConsoleAndLinesAtTheWindowsWidth) {
  // "I don't understand " is 19 columns; a 25-character code fits after it
  // on an 80-column console but not on a 40-column one.
  const std::wstring code = L"-XXXXXXXXXXXXXXXXXXXXXXXX";
  for (int width : {80, 40}) {
    SCOPED_TRACE(width);
    FakeConsoleApi api;
    api.window_width = width;
    WindowsSystem system(L"nicktool.exe USER.BBS " + code, api);
    RunProgram(system.Facets());
    const std::wstring& shown = api.console_text;
    EXPECT_EQ(shown.substr(0, 16), L"\r\nNICKTOOL 0.07\u00DF");
    const std::wstring before = width == 80 ? L"" : L"\r\n";
    EXPECT_NE(shown.find(L"I don't understand " + before + code),
              std::wstring::npos);
  }
}

}  // namespace
}  // namespace nicktool
