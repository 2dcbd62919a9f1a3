// SPDX-License-Identifier: MIT
// Output placement and rendering. On a terminal no byte of an item ever
// reaches the screen as a control byte: each shows as its PC glyph.
#include "console/console_writer.h"

#include <cstring>

#include "console/count_format.h"
#include "core/cp437.h"

namespace nicktool {

namespace {

// Copies [from, to) to `out` without its NUL bytes; returns the end of what
// was written. Eight bytes at a time where they hold no NUL, as most do.
char* CopyLeavingOutNuls(const char* from, const char* to, char* out) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  for (; to - from >= 8; from += 8) {
    uint64_t word;
    std::memcpy(&word, from, 8);
    if (((word - kOnes) & ~word & kHighs) == 0) {  // no zero byte in it
      std::memcpy(out, &word, 8);
      out += 8;
    } else {
      for (int i = 0; i < 8; ++i) {
        *out = from[i];
        out += from[i] != '\0';
      }
    }
  }
  for (; from < to; ++from) {
    *out = *from;
    out += *from != '\0';
  }
  return out;
}

}  // namespace

ConsoleWriter::ConsoleWriter(Console& console)
    : console_(console),
      redirected_(console.StdoutRedirected()),
      width_(console.LineWidth()),
      pending_(new char[kBufferSize]) {
  const GlyphForm glyphs = console.Glyphs();
  // Each form is built as a std::string: assigning a literal here trips a
  // false -Wrestrict in GCC 12 at -O3.
  for (int b = 0; b < 256; ++b) {
    if (b == 0) {
      console_form_[b] = std::string(1, ' ');
    } else if (b >= 0x20 && b <= 0x7E) {
      console_form_[b] = std::string(1, static_cast<char>(b));
    } else if (glyphs == GlyphForm::kUtf8) {
      console_form_[b] = Utf8Encode(Cp437Glyph(static_cast<unsigned char>(b)));
    } else if (glyphs == GlyphForm::kPcBytes) {
      console_form_[b] = b < 0x20 ? std::string{'\0', static_cast<char>(b)}
                                  : std::string(1, static_cast<char>(b));
    } else {
      console_form_[b] = std::string(1, '?');
    }
  }
}

void ConsoleWriter::Fit(size_t length) {
  if (column_ == 0 || length == 0) return;
  const int64_t remaining = width_ - column_;
  if (length >= kLongItem || column_ > width_ ||
      remaining < static_cast<int64_t>(length)) {
    EndLine();
  }
}

void ConsoleWriter::WriteRaw(std::string_view text) {
  if (redirected_) {
    // NULs are left out and take no column; the bytes between them go as
    // they are.
    const char* from = text.data();
    const char* const end = from + text.size();
    while (from < end) {
      const auto* nul = static_cast<const char*>(
          std::memchr(from, '\0', static_cast<size_t>(end - from)));
      const char* const stop = nul != nullptr ? nul : end;
      Append(from, static_cast<size_t>(stop - from));
      column_ += stop - from;
      from = stop + 1;
    }
  } else {
    for (char c : text) {
      const std::string& form = console_form_[static_cast<unsigned char>(c)];
      Append(form.data(), form.size());
      ++column_;
    }
  }
}

void ConsoleWriter::AppendPastTheRoom(const char* bytes, size_t n) {
  Flush();
  if (n > kBufferSize) {
    (void)console_.Write(std::string_view(bytes, n));
    ++flushes_;
    return;
  }
  std::memcpy(pending_.get() + pending_size_, bytes, n);
  pending_size_ += n;
}

void ConsoleWriter::WriteText(std::string_view text) {
  Fit(text.size());
  WriteRaw(text);
}

void ConsoleWriter::WriteLine(std::string_view text) {
  WriteText(text);
  EndLine();
}

void ConsoleWriter::WriteItems(std::span<const std::string_view> items) {
  size_t total = 0;
  for (std::string_view item : items) total += item.size();
  // No item starts more than `total` columns on, so when they all fit in
  // the rest of the line together the fit rule ends no line before any.
  if (FitsOnLine(total)) {
    if (redirected_) {
      // Straight into the output, with the NULs left out.
      if (kBufferSize - pending_size_ < total) Flush();
      char* const first = pending_.get() + pending_size_;
      char* out = first;
      for (std::string_view item : items) {
        out = CopyLeavingOutNuls(item.data(), item.data() + item.size(), out);
      }
      pending_size_ += static_cast<size_t>(out - first);
      column_ += out - first;
    } else {
      for (std::string_view item : items) WriteRaw(item);
    }
  } else {
    for (std::string_view item : items) WriteText(item);
  }
}

void ConsoleWriter::WriteCount(int64_t value) { WriteText(FormatCount(value)); }

void ConsoleWriter::EndNativeLine() {
  const std::string_view end = NativeLineEnd();
  Append(end.data(), end.size());
  column_ = 0;
}

void ConsoleWriter::Flush() {
  if (pending_size_ > 0) {
    (void)console_.Write(std::string_view(pending_.get(), pending_size_));
    pending_size_ = 0;
    ++flushes_;
  }
}

}  // namespace nicktool
