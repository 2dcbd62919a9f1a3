// Output placement and rendering. On a terminal no byte of an item ever
// reaches the screen as a control byte: each shows as its PC glyph.
#include "cli/console_writer.h"

#include <cstring>

#include "cli/count_format.h"
#include "cli/cp437.h"

namespace nicktool {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
// Items this long always start on a fresh line, whatever the width.
constexpr size_t kLongItem = 256;

// Takes the NUL bytes out of [first, last); returns the new end.
char* RemoveNuls(char* first, char* last) {
  auto find_nul = [last](char* from) {
    auto* nul = static_cast<char*>(
        std::memchr(from, '\0', static_cast<size_t>(last - from)));
    return nul != nullptr ? nul : last;
  };
  char* out = find_nul(first);
  if (out == last) return last;
  for (char* from = out + 1; from < last;) {
    char* const stop = find_nul(from);
    std::memmove(out, from, static_cast<size_t>(stop - from));
    out += stop - from;
    from = stop + 1;
  }
  return out;
}

}  // namespace

ConsoleWriter::ConsoleWriter(System& system)
    : system_(system),
      redirected_(system.StdoutRedirected()),
      width_(system.LineWidth()) {
  const bool utf8 = system.ConsoleUtf8();
  // Each form is built as a std::string: assigning a literal here trips a
  // false -Wrestrict in GCC 12 at -O3.
  for (int b = 0; b < 256; ++b) {
    if (b == 0) {
      console_form_[b] = std::string(1, ' ');
    } else if (b >= 0x20 && b <= 0x7E) {
      console_form_[b] = std::string(1, static_cast<char>(b));
    } else if (utf8) {
      console_form_[b] = Utf8Encode(Cp437Glyph(static_cast<unsigned char>(b)));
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
      pending_.append(from, static_cast<size_t>(stop - from));
      column_ += stop - from;
      from = stop + 1;
    }
  } else {
    for (char c : text) {
      pending_ += console_form_[static_cast<unsigned char>(c)];
      ++column_;
    }
  }
  if (pending_.size() >= 1 << 16) Flush();
}

void ConsoleWriter::WriteText(std::string_view text, bool end_line) {
  Fit(text.size());
  WriteRaw(text);
  if (end_line) EndLine();
}

void ConsoleWriter::WriteItems(std::span<const std::string_view> items) {
  size_t total = 0;
  for (std::string_view item : items) total += item.size();
  // No item starts more than `total` columns on, so when they all fit in
  // the rest of the line together the fit rule ends no line before any.
  if (total < kLongItem && column_ + static_cast<int64_t>(total) <= width_) {
    if (redirected_) {
      // Gathered into one piece, then its NULs left out.
      char line[kLongItem];
      char* end = line;
      for (std::string_view item : items) {
        if (item.empty()) continue;
        std::memcpy(end, item.data(), item.size());
        end += item.size();
      }
      end = RemoveNuls(line, end);
      pending_.append(line, static_cast<size_t>(end - line));
      column_ += end - line;
      if (pending_.size() >= 1 << 16) Flush();
    } else {
      for (std::string_view item : items) WriteRaw(item);
    }
  } else {
    for (std::string_view item : items) WriteText(item);
  }
}

void ConsoleWriter::WriteCount(int64_t value) { WriteText(FormatCount(value)); }

void ConsoleWriter::EndLine() {
  pending_ += kLineEnd;
  column_ = 0;
  if (pending_.size() >= 1 << 16) Flush();
}

void ConsoleWriter::Flush() {
  if (!pending_.empty()) {
    system_.Write(pending_);
    pending_.clear();
  }
  system_.Flush();
}

}  // namespace nicktool
