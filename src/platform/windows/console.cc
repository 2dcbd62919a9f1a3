// SPDX-License-Identifier: MIT
// Console handling over ConsoleApi.
#include "platform/windows/console.h"

#include <algorithm>
#include <optional>

namespace nicktool {

namespace {

constexpr DWORD kKeyModeOff =
    ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

bool Present(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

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

DWORD Milliseconds(int64_t ns) {
  return static_cast<DWORD>(std::clamp<int64_t>(ns / 1'000'000, 0, 60'000));
}

}  // namespace

bool IsKeyPress(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT) return false;
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  if (key.wVirtualKeyCode == VK_CANCEL) return false;  // Ctrl-Break
  if (!key.bKeyDown) {
    // A character typed as Alt and digits on the numeric pad arrives with
    // the release of Alt.
    return key.wVirtualKeyCode == VK_MENU && key.uChar.UnicodeChar != 0;
  }
  if (key.uChar.UnicodeChar != 0) return true;
  return key.wVirtualKeyCode != 0 && !IsModifier(key.wVirtualKeyCode);
}

WindowsConsole::WindowsConsole(ConsoleApi& api)
    : api_(api),
      input_(api.StdHandle(STD_INPUT_HANDLE)),
      output_(api.StdHandle(STD_OUTPUT_HANDLE)),
      error_(api.StdHandle(STD_ERROR_HANDLE)) {
  DWORD mode;
  input_is_console_ = Present(input_) && api_.GetMode(input_, &mode);
  output_is_console_ = Present(output_) && api_.GetMode(output_, &mode);
  error_is_console_ = Present(error_) && api_.GetMode(error_, &mode);
  // A number that names no open handle now could name a file this run opens
  // later (the user file): it is taken as no handle at all.
  if (!input_is_console_ && Present(input_) && !api_.IsOpen(input_)) {
    input_ = nullptr;
  }
  if (!output_is_console_ && Present(output_) && !api_.IsOpen(output_)) {
    output_ = nullptr;
  }
  if (!error_is_console_ && Present(error_) && !api_.IsOpen(error_)) {
    error_ = nullptr;
  }
  if (Present(input_) && !input_is_console_) {
    input_type_ = api_.FileType(input_);
  }
  if (output_is_console_) {
    const int width = api_.WindowWidth(output_);
    if (width > 0) width_ = width;
  }
}

WindowsConsole::~WindowsConsole() { LeaveKeyMode(); }

void WindowsConsole::Write(std::string_view bytes) {
  WriteTo(output_, output_is_console_, bytes);
}

void WindowsConsole::WriteError(std::string_view bytes) {
  WriteTo(error_, error_is_console_, bytes);
}

void WindowsConsole::WriteTo(HANDLE handle, bool is_console,
                             std::string_view bytes) {
  if (!Present(handle) || bytes.empty()) return;
  if (is_console) {
    wide_.clear();
    decoder_.Convert(bytes, &wide_);
    if (!wide_.empty()) {
      api_.WriteText(handle, wide_.data(), static_cast<DWORD>(wide_.size()));
    }
    return;
  }
  while (!bytes.empty()) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 20));
    DWORD written = 0;
    if (!api_.WriteBytes(handle, bytes.data(), chunk, &written) ||
        written == 0) {
      return;  // nobody is reading; the work goes on regardless
    }
    bytes.remove_prefix(written);
  }
}

bool WindowsConsole::EnterKeyMode() {
  if (!input_is_console_ || key_mode_) return false;
  if (!api_.GetMode(input_, &saved_mode_)) return false;
  key_mode_ = true;
  api_.SetMode(input_, saved_mode_ & ~kKeyModeOff);
  return true;
}

void WindowsConsole::LeaveKeyMode() {
  if (!key_mode_) return;
  api_.SetMode(input_, saved_mode_);
  key_mode_ = false;
}

std::optional<bool> WindowsConsole::TakeKeyPresses() {
  INPUT_RECORD records[16];
  DWORD got = 0;
  if (!api_.ReadInput(input_, records, 16, &got)) return std::nullopt;
  return std::any_of(records, records + got, IsKeyPress);
}

KeyPoll WindowsConsole::PollRedirected(DWORD wait_ms) {
  char byte;
  DWORD got = 0;
  if (input_type_ == FILE_TYPE_PIPE) {
    DWORD available = 0;
    if (!api_.BytesWaiting(input_, &available)) return KeyPoll::kEndOfInput;
    if (available == 0) {
      api_.Pause(wait_ms);
      return KeyPoll::kNone;
    }
  }
  if (!api_.ReadBytes(input_, &byte, 1, &got) || got == 0) {
    return KeyPoll::kEndOfInput;
  }
  return KeyPoll::kKey;
}

KeyPoll WindowsConsole::PollKey(int64_t wait_ns) {
  if (!Present(input_)) return KeyPoll::kEndOfInput;
  const DWORD wait_ms = Milliseconds(wait_ns);
  if (!input_is_console_) return PollRedirected(wait_ms);
  switch (api_.WaitForInput(input_, wait_ms)) {
    case InputWait::kTimedOut:
      return KeyPoll::kNone;
    case InputWait::kNoAnswer:
      return KeyPoll::kUnanswered;
    case InputWait::kInput:
      break;
  }
  const std::optional<bool> key = TakeKeyPresses();
  if (!key) return KeyPoll::kUnanswered;
  return *key ? KeyPoll::kKey : KeyPoll::kNone;
}

void WindowsConsole::DropTypedAhead() {
  if (input_is_console_) api_.DiscardInput(input_);
}

void WindowsConsole::Pause(int64_t ns) { api_.Pause(Milliseconds(ns)); }

}  // namespace nicktool
