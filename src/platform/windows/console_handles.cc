// SPDX-License-Identifier: MIT
// The standard handles found once, and console input's mode put back, over
// ConsoleApi.
#include "platform/windows/console_handles.h"

#include <algorithm>

namespace nicktool {

namespace {

// Finds the three standard handles once, at construction, and settles what each is: a console, a
// redirected handle or absent. The order matters: the console test comes first, then absent and
// stale handles become null, and only then are the input type and window width asked for. The
// destructor puts back an input mode still switched.
bool Present(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

DWORD WaitMilliseconds(int64_t ns) {
  // Clamped before narrowing to DWORD: 2,500,000 ns gives 2, a negative wait 0, and 90 seconds
  // 60,000.
  return static_cast<DWORD>(std::clamp<int64_t>(ns / 1'000'000, 0, 60'000));
}

ConsoleHandles::ConsoleHandles(ConsoleApi& api)
    : api_(api),
      input_(api.StdHandle(STD_INPUT_HANDLE)),
      output_(api.StdHandle(STD_OUTPUT_HANDLE)),
      error_(api.StdHandle(STD_ERROR_HANDLE)) {
  DWORD mode;
  input_is_console_ = Present(input_) && api_.GetMode(input_, &mode);
  output_is_console_ = Present(output_) && api_.GetMode(output_, &mode);
  error_is_console_ = Present(error_) && api_.GetMode(error_, &mode);
  // Folds INVALID_HANDLE_VALUE into null, so users test for one value.
  for (HANDLE* handle : {&input_, &output_, &error_}) {
    if (!Present(*handle)) *handle = nullptr;
  }
  if (!input_is_console_ && input_ != nullptr && !api_.IsOpen(input_)) {
    input_ = nullptr;
  }
  if (!output_is_console_ && output_ != nullptr && !api_.IsOpen(output_)) {
    output_ = nullptr;
  }
  if (!error_is_console_ && error_ != nullptr && !api_.IsOpen(error_)) {
    error_ = nullptr;
  }
  if (input_ != nullptr && !input_is_console_) {
    input_type_ = api_.FileType(input_);
  }
  if (output_is_console_) {
    const int width = api_.WindowWidth(output_);
    // An unknown width (0) leaves the default of 80.
    if (width > 0) width_ = width;
  }
}

ConsoleHandles::~ConsoleHandles() { PutBackInputMode(); }

void ConsoleHandles::PutBackInputMode() {
  // Makes a repeated call harmless, as when the destructor follows EndKeyPoll.
  if (!switched_) return;
  api_.SetMode(input_, saved_mode_);
  switched_ = false;
}

}  // namespace nicktool
