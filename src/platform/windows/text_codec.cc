// SPDX-License-Identifier: MIT
// Code page 437 conversions: of names through the system's own tables, of
// console output through the program's table of the PC's glyphs.
#include "platform/windows/text_codec.h"

#include "core/cp437.h"
#include "platform/windows/windows_api.h"

namespace nicktool {

namespace {
constexpr UINT kCodePage437 = 437;
}  // namespace

std::string WideToCp437(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(kCodePage437, WC_NO_BEST_FIT_CHARS, wide.data(),
                          length, nullptr, 0, "?", nullptr);
  if (size <= 0) return std::string(wide.size(), '?');
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(kCodePage437, WC_NO_BEST_FIT_CHARS, wide.data(), length,
                      bytes.data(), size, "?", nullptr);
  return bytes;
}

std::wstring Cp437ToWide(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int length = static_cast<int>(bytes.size());
  const int size =
      MultiByteToWideChar(kCodePage437, 0, bytes.data(), length, nullptr, 0);
  if (size <= 0) return std::wstring(bytes.size(), L'?');
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(kCodePage437, 0, bytes.data(), length, wide.data(), size);
  return wide;
}

void PcBytesToWide::Convert(std::string_view piece, std::wstring* out) {
  for (const char c : piece) {
    const auto byte = static_cast<unsigned char>(c);
    if (escaped_ || byte >= 0x20) {
      // Every glyph of the table lies below U+FFFF: one UTF-16 unit.
      out->push_back(static_cast<wchar_t>(Cp437Glyph(byte)));
      escaped_ = false;
    } else if (byte == 0) {
      escaped_ = true;
    } else {
      out->push_back(static_cast<wchar_t>(byte));
    }
  }
}

}  // namespace nicktool
