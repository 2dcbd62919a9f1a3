// SPDX-License-Identifier: MIT
// The console layer against a scripted console: what counts as redirected,
// the width, output, key events to keys, the key mode and its restoring,
// redirected input, the wait on the console input and the control
// handler. (The failure report's wait, written over them in console/, is
// tested on this layer in tests/windows/any_key_wait_test.cc.)
#include "platform/windows/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/windows/control_events.h"
#include "platform/windows/windows_system.h"
#include "support/monotonic_clock.h"
#include "support/windows/control_events_reset.h"
#include "support/windows/fake_console_api.h"

namespace nicktool {
namespace {

constexpr DWORD kKeyModeOff =
    ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

TEST(WindowsConsole, AConsoleIsWhereGetConsoleModeSucceeds) {
  const struct {
    const char* name;
    bool in_present, in_console, out_present, out_console;
    bool in_redirected, out_redirected;
    int width;
  } cases[] = {
      {"both console", true, true, true, true, false, false, 100},
      {"output a pipe", true, true, true, false, false, true, 80},
      {"input a pipe", true, false, true, true, true, false, 100},
      {"no handles", false, false, false, false, true, true, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConsoleApi api;
    api.input_present = c.in_present;
    api.input_console = c.in_console;
    api.output_present = c.out_present;
    api.output_console = c.out_console;
    WindowsConsole console(api);
    EXPECT_EQ(console.stdin_redirected(), c.in_redirected);
    EXPECT_EQ(console.stdout_redirected(), c.out_redirected);
    EXPECT_EQ(console.width(), c.width);
  }
}

TEST(WindowsConsole, WritesUtf16ToTheConsoleAndBytesElsewhere) {
  {
    FakeConsoleApi api;
    WindowsConsole console(api);
    // The PC's bytes: byte 1 (after its NUL, cut from it between two
    // pieces) is U+263A, 0xB1 U+2592; the line end stays a line end.
    console.Write(std::string("A\xB1\0", 3));
    console.Write("\x01\r\n");
    EXPECT_EQ(api.console_text, L"A\u2592\u263A\r\n");
    EXPECT_EQ(api.file_bytes, "");
  }
  {
    FakeConsoleApi api;
    api.output_console = false;
    WindowsConsole console(api);
    console.Write(std::string("x\xE1\x01\r\n", 5));
    EXPECT_EQ(api.file_bytes, std::string("x\xE1\x01\r\n", 5));
    EXPECT_EQ(api.console_text, L"");
  }
  {
    FakeConsoleApi api;
    api.output_present = false;
    api.output_console = false;
    WindowsConsole console(api);
    console.Write("lost");
    EXPECT_EQ(api.file_bytes, "");
    EXPECT_EQ(api.console_text, L"");
  }
}

TEST(WindowsConsole, StandardErrorIsWrittenThroughItsOwnHandle) {
  {
    FakeConsoleApi api;
    WindowsConsole console(api);
    console.WriteError("why\r\n");
    EXPECT_EQ(api.error_bytes, "why\r\n");
    EXPECT_EQ(api.file_bytes, "");
    EXPECT_EQ(api.console_text, L"");
  }
  {
    FakeConsoleApi api;
    api.error_console = true;
    WindowsConsole console(api);
    console.WriteError("\xB1\r\n");
    EXPECT_EQ(api.error_text, L"\u2592\r\n");
    EXPECT_EQ(api.console_text, L"");
  }
  {
    // A stale number on standard error takes nothing either.
    FakeConsoleApi api;
    api.error_open = false;
    WindowsConsole console(api);
    console.WriteError("lost");
    EXPECT_EQ(api.error_bytes, "");
    EXPECT_EQ(api.stray_bytes, "");
  }
}

TEST(WindowsConsole, AStaleHandleNumberIsNoHandleAtAll) {
  // A parent can hand over numbers that name no open handle; the files the
  // run opens later may get those numbers, so nothing may be written to or
  // read from them.
  const struct {
    const char* name;
    bool input_open, output_open;
    DWORD input_type;
    bool writes, reads;
  } cases[] = {
      {"both stale", false, false, FILE_TYPE_PIPE, false, false},
      {"output stale", true, false, FILE_TYPE_DISK, false, true},
      {"input stale", false, true, FILE_TYPE_DISK, true, false},
      {"stale input that would be a pipe", false, true, FILE_TYPE_PIPE, true,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConsoleApi api;
    api.input_console = false;
    api.output_console = false;
    api.input_open = c.input_open;
    api.output_open = c.output_open;
    api.input_type = c.input_type;
    api.pipe_bytes = "y";
    WindowsConsole console(api);
    EXPECT_TRUE(console.stdin_redirected());
    EXPECT_TRUE(console.stdout_redirected());
    EXPECT_EQ(console.width(), 80);
    console.Write("listing");
    EXPECT_EQ(api.file_bytes, c.writes ? "listing" : "");
    EXPECT_EQ(api.stray_bytes, "");
    // A stale input is the end of input at once, without a look at it.
    EXPECT_EQ(console.PollKey(5'000'000),
              c.reads ? KeyPoll::kKey : KeyPoll::kEndOfInput);
    EXPECT_EQ(api.log.empty(), !c.reads);
  }
}

TEST(IsKeyPress, CharactersAndExtendedKeysCountModifiersAndBreakDoNot) {
  const struct {
    const char* name;
    INPUT_RECORD record;
    bool counts;
  } cases[] = {
      {"letter down", KeyRecord(true, 'A', L'a'), true},
      {"letter up", KeyRecord(false, 'A', L'a'), false},
      {"Ctrl-C as character 3", KeyRecord(true, 'C', 3, LEFT_CTRL_PRESSED),
       true},
      {"Ctrl-Break", KeyRecord(true, VK_CANCEL, 0, LEFT_CTRL_PRESSED), false},
      {"left arrow", KeyRecord(true, VK_LEFT, 0, ENHANCED_KEY), true},
      {"F1", KeyRecord(true, VK_F1, 0), true},
      {"Shift alone", KeyRecord(true, VK_SHIFT, 0, SHIFT_PRESSED), false},
      {"Ctrl alone", KeyRecord(true, VK_CONTROL, 0, LEFT_CTRL_PRESSED), false},
      {"Alt alone", KeyRecord(true, VK_MENU, 0, LEFT_ALT_PRESSED), false},
      {"Caps Lock", KeyRecord(true, VK_CAPITAL, 0), false},
      {"Windows key", KeyRecord(true, VK_LWIN, 0), false},
      {"Alt-numpad character on Alt's release",
       KeyRecord(false, VK_MENU, L'\u00DF'), true},
      {"Alt released with nothing", KeyRecord(false, VK_MENU, 0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsKeyPress(c.record), c.counts);
  }
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  EXPECT_FALSE(IsKeyPress(focus));
}

TEST(WindowsConsole, KeyModeTurnsOffProcessingEchoAndLinesAndIsRestored) {
  FakeConsoleApi api;
  const DWORD before = api.input_mode;
  {
    WindowsConsole console(api);
    console.EnterKeyMode();
    EXPECT_EQ(api.input_mode, before & ~kKeyModeOff);
    EXPECT_EQ(api.input_mode & ENABLE_MOUSE_INPUT, DWORD{ENABLE_MOUSE_INPUT});
    console.EnterKeyMode();  // a second call keeps the first saved mode
    console.LeaveKeyMode();
    EXPECT_EQ(api.input_mode, before);
    console.EnterKeyMode();
  }  // the destructor restores it too
  EXPECT_EQ(api.input_mode, before);
  EXPECT_EQ(api.log.size(), 4u);  // two changes, two restores
}

TEST(WindowsConsole, PollsConsoleKeysUntilOneCounts) {
  FakeConsoleApi api;
  WindowsConsole console(api);
  EXPECT_EQ(console.PollKey(5'000'000), KeyPoll::kNone);
  EXPECT_EQ(api.log.back(), "wait 5");
  api.records = {KeyRecord(true, VK_SHIFT, 0), KeyRecord(false, 'A', L'a')};
  EXPECT_EQ(console.PollKey(5'000'000), KeyPoll::kNone);
  api.records = {KeyRecord(true, VK_CANCEL, 0)};
  EXPECT_EQ(console.PollKey(5'000'000), KeyPoll::kNone);
  api.records = {KeyRecord(true, VK_SHIFT, 0), KeyRecord(true, 'A', L'A')};
  EXPECT_EQ(console.PollKey(5'000'000), KeyPoll::kKey);
}

TEST(WindowsConsole, RedirectedInputGivesBytesAndItsEnd) {
  const struct {
    const char* name;
    bool present;
    DWORD type;
    std::string bytes;
    bool broken;
    KeyPoll first, second;
  } cases[] = {
      {"pipe with a NUL byte", true, FILE_TYPE_PIPE, std::string(1, '\0'), true,
       KeyPoll::kKey, KeyPoll::kEndOfInput},
      {"open pipe with no data", true, FILE_TYPE_PIPE, "", false,
       KeyPoll::kNone, KeyPoll::kNone},
      {"closed empty pipe", true, FILE_TYPE_PIPE, "", true,
       KeyPoll::kEndOfInput, KeyPoll::kEndOfInput},
      {"file", true, FILE_TYPE_DISK, "y", false, KeyPoll::kKey,
       KeyPoll::kEndOfInput},
      {"no handle", false, FILE_TYPE_UNKNOWN, "", false, KeyPoll::kEndOfInput,
       KeyPoll::kEndOfInput},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConsoleApi api;
    api.input_present = c.present;
    api.input_console = false;
    api.input_type = c.type;
    api.pipe_bytes = c.bytes;
    api.pipe_broken = c.broken;
    WindowsConsole console(api);
    console.EnterKeyMode();  // does nothing off the console
    EXPECT_EQ(console.PollKey(5'000'000), c.first);
    EXPECT_EQ(console.PollKey(5'000'000), c.second);
    for (const std::string& call : api.log)
      EXPECT_NE(call.rfind("mode", 0), 0u);
  }
}

TEST(ControlEvents, BreakKeysAndALogoffDoNothing) {
  ResetControlEventsForTest();
  FakeConsoleApi api;
  WindowsSystem system(L"nicktool.exe", api);
  ASSERT_EQ(api.handler, &HandleControlEvent);
  // Each returns at once, handled, and the run goes on.
  for (const DWORD event : {DWORD{CTRL_C_EVENT}, DWORD{CTRL_BREAK_EVENT},
                            DWORD{CTRL_LOGOFF_EVENT}}) {
    std::future<BOOL> handled =
        std::async(std::launch::async, HandleControlEvent, event);
    if (handled.wait_for(std::chrono::milliseconds(kGuardMs)) !=
        std::future_status::ready) {
      ADD_FAILURE() << "event " << event << " was held";
      ReleaseControlEvents();
    }
    EXPECT_TRUE(handled.get()) << event;
  }
  EXPECT_FALSE(system.TerminationPending());
  api.records = {KeyRecord(true, 'A', L'a')};
  EXPECT_EQ(system.PollKey(5'000'000), KeyPoll::kKey);
  ResetControlEventsForTest();
}

TEST(ControlEvents, ACloseOrAShutdownIsHeldUntilReleased) {
  for (const DWORD event :
       {DWORD{CTRL_CLOSE_EVENT}, DWORD{CTRL_SHUTDOWN_EVENT}}) {
    SCOPED_TRACE(event);
    ResetControlEventsForTest();
    FakeConsoleApi api;
    WindowsSystem system(L"nicktool.exe", api);
    std::atomic<bool> returned{false};
    std::thread windows_thread([&] {
      HandleControlEvent(event);
      returned = true;
    });
    while (!system.TerminationPending()) std::this_thread::yield();
    // Held while the run finishes its work: one that is not returns within
    // this pause.
    SleepMs(50);
    EXPECT_FALSE(returned);
    // A closing console ends the abort window as the end of input does.
    api.records = {KeyRecord(true, 'A', L'a')};
    EXPECT_EQ(system.PollKey(5'000'000), KeyPoll::kEndOfInput);
    ReleaseControlEvents();
    windows_thread.join();
    EXPECT_TRUE(returned);
  }
  ResetControlEventsForTest();
}

TEST(ControlEvents, AClosingConsoleEndsAWaitOnTheConsoleInput) {
  // The failure report's wait blocks on the console input; a close of the
  // console must end it, so the run can end and the held event return.
  // An event nobody sets stands in for a console nobody types on.
  ResetControlEventsForTest();
  InstallControlEvents(SystemConsoleApi());
  const HANDLE no_input = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(no_input, nullptr);
  EXPECT_EQ(SystemConsoleApi().WaitForInput(no_input, 0), InputWait::kTimedOut);
  std::promise<InputWait> waited;
  std::future<InputWait> result = waited.get_future();
  std::thread waiter([&] {
    waited.set_value(SystemConsoleApi().WaitForInput(no_input, INFINITE));
  });
  std::thread windows_thread([] { HandleControlEvent(CTRL_CLOSE_EVENT); });
  if (result.wait_for(std::chrono::milliseconds(kGuardMs)) !=
      std::future_status::ready) {
    ADD_FAILURE() << "the wait on the console input did not end";
    SetEvent(no_input);  // lets the waiter go
  }
  EXPECT_EQ(result.get(), InputWait::kNoAnswer);
  // Nor does a later wait start.
  EXPECT_EQ(SystemConsoleApi().WaitForInput(no_input, INFINITE),
            InputWait::kNoAnswer);
  ReleaseControlEvents();
  waiter.join();
  windows_thread.join();
  CloseHandle(no_input);
  ResetControlEventsForTest();
}

}  // namespace
}  // namespace nicktool
