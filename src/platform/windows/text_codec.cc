// SPDX-License-Identifier: MIT
// Code page 437 conversions through the system's own tables, and a small
// incremental UTF-8 decoder.
#include "platform/windows/text_codec.h"

#include "platform/windows/windows_api.h"

namespace nicktool {

namespace {
constexpr UINT kCodePage437 = 437;
constexpr wchar_t kReplacement = 0xFFFD;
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

void Utf8ToWide::Convert(std::string_view piece, std::wstring* out) {
  for (char c : piece) Decode(static_cast<unsigned char>(c), out);
}

void Utf8ToWide::Decode(unsigned char byte, std::wstring* out) {
  if (needed_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      code_point_ = (code_point_ << 6) | (byte & 0x3F);
      if (--needed_ > 0) return;
      if (code_point_ < least_ || code_point_ > 0x10FFFF ||
          (code_point_ >= 0xD800 && code_point_ <= 0xDFFF)) {
        out->push_back(kReplacement);
      } else if (code_point_ >= 0x10000) {
        const char32_t v = code_point_ - 0x10000;
        out->push_back(static_cast<wchar_t>(0xD800 + (v >> 10)));
        out->push_back(static_cast<wchar_t>(0xDC00 + (v & 0x3FF)));
      } else {
        out->push_back(static_cast<wchar_t>(code_point_));
      }
      return;
    }
    // The sequence broke off; this byte starts afresh.
    out->push_back(kReplacement);
    needed_ = 0;
  }
  if (byte < 0x80) {
    out->push_back(static_cast<wchar_t>(byte));
  } else if ((byte & 0xE0) == 0xC0) {
    code_point_ = byte & 0x1F;
    needed_ = 1;
    least_ = 0x80;
  } else if ((byte & 0xF0) == 0xE0) {
    code_point_ = byte & 0x0F;
    needed_ = 2;
    least_ = 0x800;
  } else if ((byte & 0xF8) == 0xF0) {
    code_point_ = byte & 0x07;
    needed_ = 3;
    least_ = 0x10000;
  } else {
    out->push_back(kReplacement);
  }
}

}  // namespace nicktool
