// Output placement and rendering. On a terminal no byte of an item ever
// reaches the screen as a control byte: each shows as its PC glyph.
#include "cli/console_writer.h"

#include "cli/count_format.h"
#include "cli/cp437.h"

namespace nicktool {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
// Items this long always start on a fresh line, whatever the width.
constexpr size_t kLongItem = 256;
}  // namespace

ConsoleWriter::ConsoleWriter(System& system)
    : system_(system),
      redirected_(system.StdoutRedirected()),
      width_(system.LineWidth()) {
  const bool utf8 = system.ConsoleUtf8();
  for (int b = 0; b < 256; ++b) {
    if (b == 0) {
      console_form_[b] = " ";
    } else if (b >= 0x20 && b <= 0x7E) {
      console_form_[b] = std::string(1, static_cast<char>(b));
    } else if (utf8) {
      console_form_[b] = Utf8Encode(Cp437Glyph(static_cast<unsigned char>(b)));
    } else {
      console_form_[b] = "?";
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
    for (char c : text) {
      if (c == '\0') continue;  // NULs are left out and take no column
      pending_ += c;
      ++column_;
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
