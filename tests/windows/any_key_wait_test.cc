// SPDX-License-Identifier: MIT
// The failure report's wait for one key (console/console_rules.h) over the
// Windows console layer, on a scripted console: the pause, the keys typed
// before it dropped, the wait, the console's modes restored; with input
// redirected, nothing at all.
#include <gtest/gtest.h>

#include "console/console_rules.h"
#include "platform/windows/windows_system.h"
#include "support/windows/control_events_reset.h"
#include "support/windows/fake_console_api.h"

namespace nicktool {
namespace {

constexpr DWORD kKeyModeOff =
    ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

TEST(WindowsConsole, AnyKeyWaitPausesDiscardsThenWaitsForAKey) {
  ResetControlEventsForTest();
  {
    FakeConsoleApi api;
    api.records = {KeyRecord(true, 'A', L'a')};  // typed before: discarded
    // The scripted console has nothing after the discard, so the wait ends
    // as a console that stops answering does.
    api.empty_wait = InputWait::kNoAnswer;
    WindowsSystem system(L"nicktool.exe", api);
    WaitForAnyKey({system, system, system});
    ASSERT_EQ(api.log.size(), 5u);
    EXPECT_EQ(api.log[1], "pause 200");
    EXPECT_EQ(api.log[2], "discard");
    EXPECT_EQ(api.log[3], "wait 100");
    EXPECT_EQ(api.input_mode & kKeyModeOff, kKeyModeOff);  // restored
  }
  FakeConsoleApi redirected;
  redirected.input_console = false;
  WindowsSystem no_wait(L"nicktool.exe", redirected);
  WaitForAnyKey({no_wait, no_wait, no_wait});
  EXPECT_TRUE(redirected.log.empty());
  ResetControlEventsForTest();
}

}  // namespace
}  // namespace nicktool
