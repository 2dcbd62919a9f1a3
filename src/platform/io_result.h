// SPDX-License-Identifier: MIT
// A call to the system that failed, as a value: what was being done, on
// which name or path, at which byte, and the system's own error number; and
// the answers of the seam's calls, a value or that error (Result) or only
// the error (Status).
#ifndef NICKTOOL_PLATFORM_IO_RESULT_H_
#define NICKTOOL_PLATFORM_IO_RESULT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace nicktool {

// What the call that failed was doing.
enum class IoOp : uint8_t {
  kOpenStart,         // opening the directory a path starts from
  kListNames,         // reading a directory's names
  kLookUp,            // reading what a name in a directory is
  kLookAt,            // reading what a handle holds
  kOpen,              // opening a name, or reopening a held entry
  kCreate,            // making a new file
  kRename,            // renaming a name over another
  kRemove,            // removing a name
  kReadLink,          // reading a symbolic link's text
  kReadOwnName,       // reading the name a directory lists an entry by
  kRead,              // reading a file's bytes
  kWrite,             // writing a file's bytes
  kSize,              // reading a file's length
  kTruncate,          // setting a file's length
  kSync,              // sending a file's bytes or a directory's entries to
                      // the disk
  kSyncFileSystem,    // sending a whole file system to the disk
  kLock,              // taking the editing lock
  kPrepareForWrites,  // making a handle ready for writes
  kSetOwner,          // giving a file an owner
  kSetGroup,          // giving a file a group
  kSetMode,           // giving a file permission bits
  kReadAccessList,    // reading an access list
  kSetAccessList,     // giving a file an access list
  kCopyAccessList,    // giving a file another file's access list
  kReserve,           // setting disk space aside
  kCopy,              // the system's copy between two files
  kClose,             // closing a handle
};

// How the call failed: the system's refusal or failure, or one of the
// answers that callers act on in their own way.
enum class IoFault : uint8_t {
  kFailed,         // the system reported the error `code`
  kEndedBySignal,  // the call waited, and a hang-up or termination signal
                   // ended it: the run is to end by that signal
  kNotOffered,     // the system offers no such call for this file or
                   // handle (`code` 0 where nothing was asked of it)
  kExists,         // a new file's name is taken already
  kRefused,        // the directory or its file system lets this user make
                   // no new file there (no write right, read-only)
  kHeldByAnother,  // another run holds the editing lock
  kNoSuchName,     // the directory lists no entry of that name (the
                   // program's own look through its names; `code` is 0)
  kWrongKind,      // the entry is not of the kind the call is for (a
                   // directory, a device or a link where a regular file is
                   // wanted, say), or no longer the one held: the layer
                   // opened nothing, and `code` is 0
};

// One failed call. `code` is the system's own error number (errno on POSIX,
// GetLastError on Windows; the fake system answers with errno numbers); 0
// where the program's layer found the failure itself.
struct IoError {
  IoOp op = IoOp::kOpen;
  IoFault fault = IoFault::kFailed;
  int64_t code = 0;
  // The byte at which a read or write failed (those before it were read or
  // written); -1 where the call has none.
  int64_t offset = -1;
  // The name a directory's call was given, or the path it was given; empty
  // for a call on a handle. A caller that hands the error on puts the path
  // as the run knows it here.
  std::string path = {};
};

template <typename T>
class Result;

// What a Result<T> may be made from as its value: whatever makes a T, but
// an error or another Result<T>.
template <typename U, typename T>
concept ResultValue = std::is_constructible_v<T, U&&> &&
                      !std::is_same_v<std::remove_cvref_t<U>, IoError> &&
                      !std::is_same_v<std::remove_cvref_t<U>, Result<T>>;

// What a Result may be compared with: a value, not an error, and not a null
// pointer (a handle answered is never null, and a failure is told by ok()).
template <typename U>
concept ComparedValue =
    !std::is_same_v<U, IoError> && !std::is_same_v<U, std::nullptr_t>;

// A call's value, or the error of its failure.
template <typename T>
class [[nodiscard]] Result final {
 public:
  template <ResultValue<T> U = T>
  Result(U&& value)  // NOLINT(google-explicit-constructor)
      : held_(std::in_place_index<0>, std::forward<U>(value)) {}
  Result(IoError error)  // NOLINT(google-explicit-constructor)
      : held_(std::in_place_index<1>, std::move(error)) {}
  // From the result of a call whose value makes a T (a handle of a kind
  // that is also a T, say).
  template <typename U>
  requires(!std::is_same_v<U, T> && std::is_constructible_v<T, U&&>)
      Result(Result<U>&& other)  // NOLINT(google-explicit-constructor)
      : held_(other.ok() ? std::variant<T, IoError>(std::in_place_index<0>,
                                                    std::move(other.value()))
                         : std::variant<T, IoError>(std::in_place_index<1>,
                                                    other.error())) {}

  bool ok() const { return held_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // Whether it failed with `fault`.
  bool Is(IoFault fault) const { return !ok() && error().fault == fault; }

  // The value; only when ok().
  T& value() & { return *std::get_if<0>(&held_); }
  const T& value() const& { return *std::get_if<0>(&held_); }
  T&& value() && { return std::move(*std::get_if<0>(&held_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // The value, or `otherwise` where the call failed.
  T value_or(T otherwise) const& { return ok() ? value() : otherwise; }
  T value_or(T otherwise) && {
    return ok() ? std::move(value()) : std::move(otherwise);
  }

  // The error; only when !ok().
  const IoError& error() const& { return *std::get_if<1>(&held_); }
  IoError& error() & { return *std::get_if<1>(&held_); }

 private:
  std::variant<T, IoError> held_;
};

// Whether `result` holds a value equal to `value`.
template <typename T, ComparedValue U>
bool operator==(const Result<T>& result, const U& value) {
  return result.ok() && result.value() == value;
}

// A call's success, or the error of its failure.
class [[nodiscard]] Status final {
 public:
  Status() = default;    // success
  Status(IoError error)  // NOLINT(google-explicit-constructor)
      : error_(std::move(error)) {}

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  bool Is(IoFault fault) const { return error_ && error_->fault == fault; }

  // The error; only when !ok().
  const IoError& error() const& { return *error_; }
  IoError& error() & { return *error_; }

 private:
  std::optional<IoError> error_;
};

// A word or two for `op` ("read", "set access list"), for a report of a
// failure's cause.
std::string_view IoOpName(IoOp op);

// The system's own text for the error's `code` in English ("No space left
// on device"): strerror in the C locale on POSIX, FormatMessage in US
// English on Windows, "error N" where the system has none; for `code` 0,
// the words of its fault ("not the kind of file asked for"). Defined by the
// platform layer the build chose.
std::string SystemErrorText(const IoError& error);

// The words of `fault` where no system error stands behind it.
std::string_view IoFaultWords(IoFault fault);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_IO_RESULT_H_
