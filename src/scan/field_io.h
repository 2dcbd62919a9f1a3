// Reading and writing the user file's fields at byte positions, with the
// end-of-file flag the walk tests. Any failure throws FileFailure, which the
// scan's failure trap catches.
#ifndef NICKTOOL_SCAN_FIELD_IO_H_
#define NICKTOOL_SCAN_FIELD_IO_H_

#include <cstdint>
#include <cstring>
#include <exception>
#include <span>
#include <string_view>
#include <vector>

#include "platform/system.h"

namespace nicktool {

// A failed operation on the user file.
class FileFailure final : public std::exception {
 public:
  const char* what() const noexcept override { return "user file failure"; }
};

// Field access to the open user file.
class FieldIo {
 public:
  FieldIo() = default;
  FieldIo(const FieldIo&) = delete;
  FieldIo& operator=(const FieldIo&) = delete;
  virtual ~FieldIo() = default;

  // Fills `out` with the file's bytes from `offset` on, NUL bytes past the
  // end. A short read sets the end-of-file flag, a full read clears it.
  // Throws FileFailure when the read fails.
  virtual void Read(int64_t offset, std::span<char> out) = 0;

  // Writes `data` at `offset` to the file at once and clears the
  // end-of-file flag. Throws FileFailure when the write fails.
  virtual void Write(int64_t offset, std::string_view data) = 0;

  bool AtEnd() const { return at_end_; }

 protected:
  bool at_end_ = false;
};

// Reads the file in large blocks and keeps the block it last read, patched
// by every write, so later reads see earlier writes.
class BlockFieldIo final : public FieldIo {
 public:
  static constexpr int64_t kDefaultBlock = 256 * 1024;

  explicit BlockFieldIo(File& file, int64_t block_size = kDefaultBlock);

  // Bytes the held block has are copied from it here, inline, since the
  // walk reads every field of every record this way.
  void Read(int64_t offset, std::span<char> out) override {
    if (const char* held = Held(offset, static_cast<int64_t>(out.size()))) {
      std::memcpy(out.data(), held, out.size());
      return;
    }
    ReadBeyondBlock(offset, out);
  }
  void Write(int64_t offset, std::string_view data) override;

  // The `n` bytes at `offset` where the held block has them all, with the
  // end-of-file flag cleared as reading them would; null when it does not,
  // and then nothing has changed. The bytes are good until the next Read or
  // Write.
  const char* Held(int64_t offset, int64_t n) {
    if (!loaded_ || offset < base_ || offset + n > base_ + size_) {
      return nullptr;
    }
    at_end_ = false;
    return buffer_.data() + (offset - base_);
  }

 private:
  // A read of bytes the held block does not have: past the end of the
  // file, or in another block.
  void ReadBeyondBlock(int64_t offset, std::span<char> out);
  // Loads a block from `offset`, at least `at_least` bytes of it.
  void Load(int64_t offset, int64_t at_least);

  File& file_;
  int64_t block_size_;
  // The cached bytes are the file's bytes [base_, base_ + size_).
  std::vector<char> buffer_;
  int64_t base_ = 0;
  int64_t size_ = 0;
  bool loaded_ = false;
  // The load stopped at the end of the file: nothing lies past the buffer.
  bool buffer_reaches_end_ = false;
};

// Goes to the file for every field: the plain form the block reader must
// agree with.
class DirectFieldIo final : public FieldIo {
 public:
  explicit DirectFieldIo(File& file) : file_(file) {}

  void Read(int64_t offset, std::span<char> out) override;
  void Write(int64_t offset, std::string_view data) override;

 private:
  File& file_;
};

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_FIELD_IO_H_
