// SPDX-License-Identifier: MIT
// The Windows console and keyboard over ConsoleApi.
#include "platform/windows/console.h"

#include <algorithm>
#include <optional>

#include "platform/windows/control_events.h"

namespace nicktool {

namespace {

// Writes text to the console or a redirected handle and polls for single keys, all through the
// handles held by ConsoleHandles. Output goes through WriteTo, which converts for a console and
// passes raw bytes elsewhere. PollKey waits and then reads records on a console, and hands other
// input to PollRedirected. BeginKeyPoll and EndKeyPoll bracket the console polling, with the mode
// to put back kept in the shared handles.
constexpr DWORD kKeyModeOff =
    ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

bool IsModifier(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsKeyPress(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT) return false;
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  // Tested before the character, so Ctrl-Break is no key whatever character its record carries.
  if (key.wVirtualKeyCode == VK_CANCEL) return false;  // Ctrl-Break
  if (!key.bKeyDown) {
    // A character typed as Alt and digits on the numeric pad arrives with
    // the release of Alt.
    return key.wVirtualKeyCode == VK_MENU && key.uChar.UnicodeChar != 0;
  }
  if (key.uChar.UnicodeChar != 0) return true;
  // Arrows and function keys carry no character, so their key code alone makes them count.
  return key.wVirtualKeyCode != 0 && !IsModifier(key.wVirtualKeyCode);
}

// Reports the full length even when the write failed, so a caller sees no short write.
size_t WindowsConsole::Write(std::string_view bytes) {
  WriteTo(handles_.output(), handles_.output_is_console(), bytes);
  return bytes.size();
}

void WindowsConsole::WriteError(std::string_view bytes) {
  WriteTo(handles_.error(), handles_.error_is_console(), bytes);
}

void WindowsConsole::WriteTo(HANDLE handle, bool is_console,
                             std::string_view bytes) {
  if (handle == nullptr || bytes.empty()) return;
  ConsoleApi& api = handles_.api();
  if (is_console) {
    wide_.clear();
    decoder_.Convert(bytes, &wide_);
    if (!wide_.empty()) {
      api.WriteText(handle, wide_.data(), static_cast<DWORD>(wide_.size()));
    }
    return;
  }
  while (!bytes.empty()) {
    // At most 1 MiB a call: 2.5 MiB takes three calls if each is written whole. A partial write
    // just moves the start forward.
    const DWORD chunk =
        static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 20));
    DWORD written = 0;
    if (!api.WriteBytes(handle, bytes.data(), chunk, &written) ||
        written == 0) {
      return;  // nobody is reading; the work goes on regardless
    }
    bytes.remove_prefix(written);
  }
}

bool WindowsConsole::BeginKeyPoll() {
  // Refusing a second switch keeps the saved mode from being replaced by the single-key mode.
  if (!handles_.input_is_console() || handles_.switched()) return false;
  DWORD mode = 0;
  if (!handles_.api().GetMode(handles_.input(), &mode)) return false;
  // Saved before the change, so there is a mode to put back from the moment it is altered.
  handles_.SwitchedFrom(mode);
  handles_.api().SetMode(handles_.input(), mode & ~kKeyModeOff);
  return true;
}

void WindowsConsole::EndKeyPoll() { handles_.PutBackInputMode(); }

std::optional<bool> WindowsConsole::TakeKeyPresses() {
  // Takes up to 16 records; several presses in one batch count as one key, and further records
  // stay for the next poll.
  INPUT_RECORD records[16];
  DWORD got = 0;
  if (!handles_.api().ReadInput(handles_.input(), records, 16, &got)) {
    return std::nullopt;
  }
  return std::any_of(records, records + got, IsKeyPress);
}

KeyPoll WindowsConsole::PollRedirected(DWORD wait_ms) {
  ConsoleApi& api = handles_.api();
  const HANDLE input = handles_.input();
  char byte;
  DWORD got = 0;
  // A read on an empty pipe would block, so it is asked first; the pause keeps a polling caller
  // from spinning.
  if (handles_.input_type() == FILE_TYPE_PIPE) {
    DWORD available = 0;
    if (!api.BytesWaiting(input, &available)) return KeyPoll::kEndOfInput;
    if (available == 0) {
      api.Pause(wait_ms);
      return KeyPoll::kNone;
    }
  }
  if (!api.ReadBytes(input, &byte, 1, &got) || got == 0) {
    return KeyPoll::kEndOfInput;
  }
  return KeyPoll::kKey;
}

KeyPoll WindowsConsole::PollKey(int64_t wait_ns) {
  if (EndRequested() || handles_.input() == nullptr) {
    return KeyPoll::kEndOfInput;
  }
  const DWORD wait_ms = WaitMilliseconds(wait_ns);
  if (!handles_.input_is_console()) return PollRedirected(wait_ms);
  switch (handles_.api().WaitForInput(handles_.input(), wait_ms)) {
    case InputWait::kTimedOut:
      return KeyPoll::kNone;
    case InputWait::kNoAnswer:
      return KeyPoll::kUnanswered;
    case InputWait::kInput:
      break;
  }
  // Reached only after the wait reported input, since the read blocks until there is a record.
  // Records that hold no key press, such as a plain key release, end the poll with kNone before
  // the full wait is up.
  const std::optional<bool> key = TakeKeyPresses();
  if (!key) return KeyPoll::kUnanswered;
  return *key ? KeyPoll::kKey : KeyPoll::kNone;
}

void WindowsConsole::DropTypedAhead() {
  if (handles_.input_is_console())
    handles_.api().DiscardInput(handles_.input());
}

}  // namespace nicktool
