// SPDX-License-Identifier: MIT
// The system's text for an error number, in US English whatever the
// language Windows shows: FormatMessage asked for that language, "error N"
// where it has no such text.
// clang-format off
#include "platform/windows/windows_api.h"
// clang-format on

#include <string>

#include "platform/io_result.h"
#include "platform/windows/text_codec.h"

namespace nicktool {

std::string SystemErrorText(const IoError& error) {
  if (error.code == 0) return std::string(IoFaultWords(error.fault));
  wchar_t text[512];
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(error.code),
                     MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text,
                     sizeof text / sizeof text[0], nullptr);
  std::wstring_view message(text, length);
  // The text ends in a line end (and often a full stop before it).
  while (!message.empty() &&
         (message.back() == L'\r' || message.back() == L'\n' ||
          message.back() == L' ' || message.back() == L'.')) {
    message.remove_suffix(1);
  }
  if (message.empty()) return "error " + std::to_string(error.code);
  return WideToCp437(message);
}

}  // namespace nicktool
