// SPDX-License-Identifier: MIT
// Field access to the user file: the block reader used by the walk.
#include "scan/field_io.h"

#include <algorithm>
#include <cstring>

namespace nicktool {

void FieldIo::HoldLength() {
  const Result<int64_t> length = CurrentLength();
  if (!length.ok()) throw FileFailure(length.error());
  held_length_ = *length;
}

void FieldIo::BeginRecordWrites() {
  if (held_length_ < 0) return;
  const Result<int64_t> length = CurrentLength();
  if (!length.ok()) throw FileFailure(length.error());
  // A file that has kept its length or grown since then passes; only a shorter one stops the
  // record.
  if (*length < held_length_) {
    throw FileFailure("the file became shorter during the run");
  }
}

BlockFieldIo::BlockFieldIo(File& file, int64_t block_size)
    : file_(file), block_size_(std::max<int64_t>(block_size, 1)) {}

void BlockFieldIo::Load(int64_t offset, int64_t at_least) {
  // A read wider than a block still loads all of its bytes at once.
  const int64_t want = std::max(block_size_, at_least);
  // Nothing is kept, since the load refills the buffer from its start.
  if (capacity_ < want) Grow(want, 0);
  int64_t got = 0;
  // A read may hand over fewer bytes than asked, so it is repeated until the block is full or a
  // read of 0 bytes marks the end of the file.
  while (got < want) {
    const Result<int64_t> n =
        file_.ReadAt(offset + got, buffer_.get() + got, want - got);
    if (!n.ok()) throw FileFailure(n.error());
    if (*n == 0) break;
    got += *n;
  }
  size_ = got;
  base_ = offset;
  loaded_ = true;
  // With a block of 4096 and 1000 bytes left in the file, `got` is 1000 and this is true. Where
  // the file ends exactly at the block's end it stays false, and the next read past the block
  // loads again.
  buffer_reaches_end_ = got < want;
}

void BlockFieldIo::Grow(int64_t capacity, int64_t keep) {
  std::unique_ptr<char[]> grown(new char[static_cast<size_t>(capacity)]);
  if (keep > 0) {
    std::memcpy(grown.get(), buffer_.get(), static_cast<size_t>(keep));
  }
  buffer_ = std::move(grown);
  capacity_ = capacity;
}

void BlockFieldIo::Read(int64_t offset, std::span<char> out) {
  const auto n = static_cast<int64_t>(out.size());
  auto covered = [&] {
    if (!loaded_ || offset < base_) return false;
    const int64_t end = base_ + size_;
    // Once the buffer reaches the end of the file, a read that runs past it, or starts past it, is
    // answered without another call to the system.
    return offset + n <= end || buffer_reaches_end_;
  };
  if (!covered()) Load(offset, n);
  const int64_t end = base_ + size_;
  // With 1000 bytes held from 0, a read of 180 at 900 has 100 available, and the other 80 become
  // NUL bytes; one at 1200 would give -200, clamped to 0.
  const int64_t available = std::clamp<int64_t>(end - offset, 0, n);
  if (available > 0) {
    std::memcpy(out.data(), buffer_.get() + (offset - base_),
                static_cast<size_t>(available));
  }
  if (available < n) {
    std::memset(out.data() + available, 0, static_cast<size_t>(n - available));
  }
  at_end_ = available < n;
}

bool BlockFieldIo::ReadFresh(int64_t offset, std::span<char> out) {
  const auto n = static_cast<int64_t>(out.size());
  // Short only at the end of the file (File::ReadAt).
  const Result<int64_t> got = file_.ReadAt(offset, out.data(), n);
  if (!got.ok()) throw FileFailure(got.error());
  std::memset(out.data() + *got, 0, static_cast<size_t>(n - *got));
  return *got == n;
}

void BlockFieldIo::Write(int64_t offset, std::string_view data) {
  const auto n = static_cast<int64_t>(data.size());
  if (n == 0) {
    at_end_ = false;
    return;
  }
  // Set before the call, so that a write that throws counts as tried too.
  wrote_ = true;
  ThrowIfFailed(file_.WriteAt(offset, data.data(), n));
  at_end_ = false;
  if (!loaded_) return;
  int64_t end = base_ + size_;
  // Only a buffer that reaches the end may be extended: otherwise the file has bytes after it that
  // were not loaded.
  if (buffer_reaches_end_ && offset + n > end) {
    // The write grew the file; any gap it left reads as NUL bytes.
    const int64_t grown = offset + n - base_;
    if (capacity_ < grown) Grow(grown, size_);
    // With 1000 bytes held from 0, a write of 10 at 1020 makes `grown` 1030: bytes 1000 to 1029
    // are cleared here, then the last 10 are copied in below.
    std::memset(buffer_.get() + size_, 0, static_cast<size_t>(grown - size_));
    size_ = grown;
    end = offset + n;
  }
  // Only the part that overlaps the buffer is patched: with `base_` 1000, a write of 20 at 990
  // copies its last 10 bytes to the buffer's start.
  const int64_t from = std::max(offset, base_);
  const int64_t to = std::min(offset + n, end);
  if (from < to) {
    std::memcpy(buffer_.get() + (from - base_), data.data() + (from - offset),
                static_cast<size_t>(to - from));
  }
}

}  // namespace nicktool
