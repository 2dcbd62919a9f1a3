// SPDX-License-Identifier: MIT
// Reading and writing the user file's fields at byte positions, with the
// end-of-file flag the walk tests. Any failure throws FileFailure, which the
// scan's failure trap catches.
#ifndef NICKTOOL_SCAN_FIELD_IO_H_
#define NICKTOOL_SCAN_FIELD_IO_H_

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/user_record.h"
#include "platform/system.h"

namespace nicktool {

// A failed operation on the user file: a call to the system that failed
// (`error`), or a failure the scan found itself (the file cut or changed
// under it), which has no error but may say what was found, in words.
class FileFailure final : public std::exception {
 public:
  FileFailure() = default;
  explicit FileFailure(IoError error) : error_(std::move(error)) {}
  explicit FileFailure(std::string_view found) : found_(found) {}
  const char* what() const noexcept override { return "user file failure"; }
  // A read that waited was ended by a termination signal
  // (IoFault::kEndedBySignal), so the run is to end by it, not report a
  // failure.
  bool by_signal() const {
    return error_ && error_->fault == IoFault::kEndedBySignal;
  }
  const std::optional<IoError>& error() const { return error_; }
  // What the scan found, where it found the failure itself; else empty.
  const std::string& found() const { return found_; }

 private:
  std::optional<IoError> error_;
  std::string found_;
};

// What a walk over the user file came to: its counts where it ran its
// course, else nothing; and where a call to the system made it fail, that
// call's error, with the path of the file it was made on as the run knows
// it (as typed); whether it wrote; why a copy was refused; and where a size
// byte of 0 ended the walk.
//
// A record whose size byte, inside the file, is 0 would be read again for
// ever: the walk ends there, at its record number (from 1), its offset, with
// the bytes after its size byte left unread.
struct ZeroSizeStop {
  int64_t record = 0;
  int64_t offset = 0;
  int64_t unread = 0;
};
template <typename Tally>
struct ScanOutcome {
  std::optional<Tally> tally;
  std::optional<IoError> failure = std::nullopt;
  // A write to the user file was tried, whatever became of it.
  bool wrote = false;
  // Where the copy was not used because a rule of this program's own
  // refused it, the reason the refusal line gave; else empty.
  std::string copy_refused = {};
  std::optional<ZeroSizeStop> zero_stop = std::nullopt;
  // Where the walk failed for what it found itself (FileFailure::found),
  // those words.
  std::string found = {};
};

// The stop at a size byte of 0 for a walk over `file` that ended at the
// record of offset `offset` (-1: none did), the `record`th; the bytes left
// unread are counted from the file's length now, where it can be read.
inline std::optional<ZeroSizeStop> ZeroSizeStopAt(File& file, int64_t offset,
                                                  int64_t record) {
  if (offset < 0) return std::nullopt;
  const int64_t after = offset + kRecordHead;
  const Result<int64_t> length = file.Size();
  return ZeroSizeStop{record, offset,
                      length.ok() && *length > after ? *length - after : 0};
}

// What a walk found, in words: the name no longer names the file the run
// opened; the record at `record` has another size byte or length now.
inline constexpr std::string_view kNoLongerNamed =
    "its name no longer names the file this run opened";
inline std::string SizeByteChanged(int64_t record) {
  return "the record at byte " + std::to_string(record) +
         " changed during the run";
}

// Throws FileFailure with the error of `status` where it failed.
inline void ThrowIfFailed(Status status) {
  if (!status.ok()) throw FileFailure(std::move(status.error()));
}

// The error `failure` carries, where it has one, made on the file of the
// path `path` as the run knows it.
inline std::optional<IoError> FailureOn(const FileFailure& failure,
                                        std::string_view path) {
  std::optional<IoError> error = failure.error();
  if (error) error->path = std::string(path);
  return error;
}

// Field access to the open user file.
class FieldIo {
 public:
  FieldIo() = default;
  FieldIo(const FieldIo&) = delete;
  FieldIo& operator=(const FieldIo&) = delete;
  virtual ~FieldIo() = default;

  // Fills `out` with the file's bytes from `offset` on, NUL bytes past the
  // end. A short read sets the end-of-file flag, a full read clears it.
  // Throws FileFailure when the read fails (marked by_signal when a
  // termination signal ended a read that waited).
  virtual void Read(int64_t offset, std::span<char> out) = 0;

  // Writes `data` at `offset` to the file at once and clears the
  // end-of-file flag. Throws FileFailure when the write fails.
  virtual void Write(int64_t offset, std::string_view data) = 0;

  bool AtEnd() const { return at_end_; }

  // True once a write to the file has been tried (whatever became of it),
  // so its bytes may need sending to the disk.
  bool Wrote() const { return wrote_; }

  // Takes the file's length now as the one that later writes are held to
  // (see BeginRecordWrites). Throws FileFailure when it cannot be read.
  void HoldLength();

  // Called once before the first write of each record, so that the record
  // is written whole or not at all: throws FileFailure, with nothing
  // written, when the file is shorter now than at HoldLength() (another
  // program cut it, and a write would fill the cut with zero bytes). Does
  // nothing when HoldLength() was not called.
  void BeginRecordWrites();

  // Lets go of any bytes this reader holds, so the next Read goes to the
  // file again (another program may have changed them since they were
  // read).
  virtual void Forget() {}

  // Fills `out` with the file's bytes from `offset` on as the file has them
  // now, never from bytes this reader holds, NUL bytes past the end: one
  // read where the system hands them over at once. True when the file held
  // all of them. The bytes held, and the end-of-file flag, stay as they
  // were. Throws FileFailure as Read does. A reader that holds nothing
  // keeps this default, which reads through Read.
  virtual bool ReadFresh(int64_t offset, std::span<char> out) {
    const bool at_end = at_end_;
    Read(offset, out);
    const bool whole = !at_end_;
    at_end_ = at_end;
    return whole;
  }

  // The bytes this reader holds from `offset` on, as the file has them now
  // and good until the next Read or Write (ReadFresh leaves them), for the
  // walk to look at in place;
  // empty when it holds none there. A reader that holds nothing keeps this
  // default.
  virtual std::span<const char> HeldFrom(int64_t offset) const {
    (void)offset;
    return {};
  }

 protected:
  // The file's length in bytes now. A reader that cannot tell keeps this
  // default (kNotOffered), and the length is then never held.
  virtual Result<int64_t> CurrentLength() {
    return IoError{.op = IoOp::kSize, .fault = IoFault::kNotOffered};
  }

  bool at_end_ = false;
  bool wrote_ = false;

 private:
  int64_t held_length_ = -1;  // -1: no length held
};

// Reads the file in large blocks and keeps the block it last read, patched
// by every write, so later reads see earlier writes.
class BlockFieldIo final : public FieldIo {
 public:
  static constexpr int64_t kDefaultBlock = 256 * 1024;

  explicit BlockFieldIo(File& file, int64_t block_size = kDefaultBlock);

  void Read(int64_t offset, std::span<char> out) override;
  void Write(int64_t offset, std::string_view data) override;
  void Forget() override { loaded_ = false; }
  bool ReadFresh(int64_t offset, std::span<char> out) override;

  // The held block's bytes from `offset` to its end; empty when `offset`
  // is outside it.
  std::span<const char> HeldFrom(int64_t offset) const override {
    if (!loaded_ || offset < base_ || offset >= base_ + size_) return {};
    return std::span<const char>(buffer_.get() + (offset - base_),
                                 static_cast<size_t>(base_ + size_ - offset));
  }

 protected:
  Result<int64_t> CurrentLength() override { return file_.Size(); }

 private:
  // Loads a block from `offset`, at least `at_least` bytes of it.
  void Load(int64_t offset, int64_t at_least);
  // Makes the buffer `capacity` bytes long, keeping its first `keep` bytes.
  void Grow(int64_t capacity, int64_t keep);

  File& file_;
  int64_t block_size_;
  // The cached bytes are the file's bytes [base_, base_ + size_), at the
  // start of a buffer of `capacity_` bytes. Its other bytes are never looked
  // at, so it is not cleared when made.
  std::unique_ptr<char[]> buffer_;
  int64_t capacity_ = 0;
  int64_t base_ = 0;
  int64_t size_ = 0;
  bool loaded_ = false;
  // The load stopped at the end of the file: nothing lies past the buffer.
  bool buffer_reaches_end_ = false;
};

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_FIELD_IO_H_
