// SPDX-License-Identifier: MIT
// The file calls, made for real.
#include "platform/windows/file_api.h"

// clang-format off
#include "platform/windows/windows_api.h"
#include <aclapi.h>
// clang-format on

namespace nicktool {

namespace {

// Passes each file call straight to Win32 and keeps no state; after a failed open or query the
// reason is left in GetLastError, so callers must read it before another call.
class RealFileApi final : public FileApi {
 public:
  HANDLE Open(const wchar_t* path, DWORD access, DWORD share,
              SECURITY_ATTRIBUTES* security, DWORD disposition,
              DWORD flags) override {
    return CreateFileW(path, access, share, security, disposition, flags,
                       nullptr);
  }
  bool Facts(HANDLE handle, BY_HANDLE_FILE_INFORMATION* facts) override {
    return GetFileInformationByHandle(handle, facts) != FALSE;
  }
  bool ReparseTag(HANDLE handle, FILE_ATTRIBUTE_TAG_INFO* tag) override {
    return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, tag,
                                        sizeof *tag) != FALSE;
  }
  DWORD SetAccessList(HANDLE handle, SECURITY_INFORMATION what,
                      PACL dacl) override {
    // The error code is the return value itself, ERROR_SUCCESS when it worked, so GetLastError is
    // not consulted.
    return SetSecurityInfo(handle, SE_FILE_OBJECT, what, nullptr, nullptr, dacl,
                           nullptr);
  }
};

}  // namespace

FileApi& SystemFileApi() {
  // Built on first use and kept until exit, so entries may hold the reference.
  static RealFileApi api;
  return api;
}

}  // namespace nicktool
