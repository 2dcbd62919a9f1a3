// SPDX-License-Identifier: MIT
// A Windows handle that closes itself: the one owner of a HANDLE.
#ifndef NICKTOOL_PLATFORM_WINDOWS_UNIQUE_HANDLE_H_
#define NICKTOOL_PLATFORM_WINDOWS_UNIQUE_HANDLE_H_

#include "platform/windows/windows_api.h"

namespace nicktool {

class UniqueHandle final {
 public:
  // Takes ownership of `handle`; INVALID_HANDLE_VALUE and null own nothing.
  explicit UniqueHandle(HANDLE handle = INVALID_HANDLE_VALUE)
      : handle_(handle) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = other.Release();
    }
    return *this;
  }
  ~UniqueHandle() { Reset(); }

  HANDLE get() const { return handle_; }
  bool valid() const {
    return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr;
  }
  // Gives up ownership without closing.
  HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  // Closes now. Returns false when CloseHandle reported a failure; true when
  // it succeeded or nothing was owned.
  bool Reset() {
    if (!valid()) return true;
    const BOOL ok = CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return ok != FALSE;
  }

 private:
  HANDLE handle_;
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_UNIQUE_HANDLE_H_
