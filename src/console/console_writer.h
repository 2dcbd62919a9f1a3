// SPDX-License-Identifier: MIT
// Every line the program shows goes through the ConsoleWriter: it places
// items on the line by the fit rule, formats counts, and renders bytes for a
// terminal or for redirected output.
#ifndef NICKTOOL_CONSOLE_CONSOLE_WRITER_H_
#define NICKTOOL_CONSOLE_CONSOLE_WRITER_H_

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace nicktool {

class ConsoleWriter final {
 public:
  // Reads the output target, the line width and the console's character set
  // from `console` once. The run's writer writes through EndingOutput.
  explicit ConsoleWriter(Console& console);
  ConsoleWriter(const ConsoleWriter&) = delete;
  ConsoleWriter& operator=(const ConsoleWriter&) = delete;

  // Writes one text item, after a line end when the fit rule asks for one.
  // Never fails.
  void WriteText(std::string_view text);

  // Writes one text item as WriteText does, then ends the line.
  void WriteLine(std::string_view text);

  // Writes text items one after the other, as that many WriteText calls
  // would. Items that fit in the rest of the line together go in one go.
  void WriteItems(std::span<const std::string_view> items);

  // Writes text items that hold no NUL byte (any range of string_views:
  // an array, a vector), as WriteItems would; where the output is
  // redirected and they fit on the line, straight into the buffer. Written
  // here so that a caller's array of a few items is copied without a loop.
  template <typename Items>
  void WriteItemsWithoutNuls(const Items& items) {
    size_t total = 0;
    for (std::string_view item : items) total += item.size();
    if (!redirected_ || !FitsOnLine(total) ||
        kBufferSize - pending_size_ < total) {
      WriteItems(std::span<const std::string_view>(items));
      return;
    }
    char* out = pending_.get() + pending_size_;
    for (std::string_view item : items) {
      CopyBytes(item.data(), item.size(), out);
      out += item.size();
    }
    pending_size_ += total;
    column_ += static_cast<int64_t>(total);
  }

  // Where the output is redirected and the buffer has `bytes` bytes free,
  // those bytes, for a caller to put text in straight (any bytes but NUL)
  // and then pass the first of them on with Wrote; null otherwise, with
  // nothing flushed. Good until the next call on the writer.
  char* RoomInBuffer(size_t bytes) {
    if (!redirected_ || kBufferSize - pending_size_ < bytes) return nullptr;
    return pending_.get() + pending_size_;
  }

  // Takes the first `n` bytes put at RoomInBuffer() as written on the
  // current line, one column each, as WriteRaw would. The caller has made
  // sure that they fit on it (FitsOnLine).
  void Wrote(size_t n) {
    pending_size_ += n;
    column_ += static_cast<int64_t>(n);
  }

  // True when text items of `total` bytes in all, written now, would all
  // go on the current line: the fit rule ends no line before any of them.
  bool FitsOnLine(size_t total) const {
    return total < kLongItem && column_ + static_cast<int64_t>(total) <= width_;
  }

  // Writes one count item in the count format; no line end follows.
  void WriteCount(int64_t value);

  // Ends the current line with one line end, wherever the column stands
  // (as an empty item, which the fit rule never moves, then a line end).
  void EndLine() {
    Append("\r\n", 2);
    column_ = 0;
  }

  // Ends the current line with the system's own line end (NativeLineEnd),
  // for text that follows the system's habits rather than the program's.
  void EndNativeLine();

  // Writes `text` from the current column as it is, with no fit rule.
  void WriteRaw(std::string_view text);

  // Writes everything buffered to standard output. The writer is the
  // program's one output buffer: what must be on the screen before a key
  // poll or wait, or by the end of the run, is flushed here first.
  void Flush();

  // Flushes now when fewer than `bytes` bytes are free in the buffer, so
  // that the next `bytes` bytes of output go into it whole: nothing written
  // before then waits on a slow reader (a full pipe). `bytes` is at most
  // the buffer's size.
  void MakeRoom(size_t bytes) {
    if (kBufferSize - pending_size_ < bytes) Flush();
  }

  // How many times output has been handed on to standard output so far:
  // each time may have waited on the reader for as long as it took.
  int64_t flushes() const { return flushes_; }

  int64_t column() const { return column_; }
  int width() const { return width_; }
  bool redirected() const { return redirected_; }

 private:
  // Items this long always start on a fresh line, whatever the width.
  static constexpr size_t kLongItem = 256;
  // Output is handed on in pieces of at most this size.
  static constexpr size_t kBufferSize = 1 << 16;

  // Copies the `n` bytes at `from` to `out` in a few word moves, the last
  // ones overlapping; no byte outside either range is touched.
  static void CopyBytes(const char* from, size_t n, char* out) {
    if (n >= 8) {
      for (size_t i = 0; i + 8 < n; i += 8) std::memcpy(out + i, from + i, 8);
      std::memcpy(out + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(out, from, 4);
      std::memcpy(out + n - 4, from + n - 4, 4);
    } else if (n > 0) {
      // Bytes 0, n / 2 and n - 1 are every byte of one to three.
      out[0] = from[0];
      out[n / 2] = from[n / 2];
      out[n - 1] = from[n - 1];
    }
  }

  void Fit(size_t length);
  // Adds `n` bytes to the output, handing on what is buffered when they do
  // not fit.
  void Append(const char* bytes, size_t n) {
    if (kBufferSize - pending_size_ < n) {
      AppendPastTheRoom(bytes, n);
      return;
    }
    std::memcpy(pending_.get() + pending_size_, bytes, n);
    pending_size_ += n;
  }
  // Append's way when the bytes do not fit in what is left of the buffer.
  void AppendPastTheRoom(const char* bytes, size_t n);

  Console& console_;
  bool redirected_;
  int width_;
  int64_t column_ = 0;
  // What each byte becomes on a terminal.
  std::array<std::string, 256> console_form_;
  std::unique_ptr<char[]> pending_;
  size_t pending_size_ = 0;
  int64_t flushes_ = 0;
};

}  // namespace nicktool

#endif  // NICKTOOL_CONSOLE_CONSOLE_WRITER_H_
