// SPDX-License-Identifier: MIT
// The Windows calls that decide what a name opens and what a backup's
// access list becomes, behind an interface: the real one calls the
// system, and tests put a scripted file system in its place, since Wine
// makes no reparse points and keeps no mark of a protected list.
#ifndef NICKTOOL_PLATFORM_WINDOWS_FILE_API_H_
#define NICKTOOL_PLATFORM_WINDOWS_FILE_API_H_

#include "platform/windows/windows_api.h"

namespace nicktool {

class FileApi {
 public:
  FileApi() = default;
  FileApi(const FileApi&) = delete;
  FileApi& operator=(const FileApi&) = delete;
  virtual ~FileApi() = default;

  // CreateFileW with no template: the handle, or INVALID_HANDLE_VALUE with
  // the error in GetLastError.
  virtual HANDLE Open(const wchar_t* path, DWORD access, DWORD share,
                      SECURITY_ATTRIBUTES* security, DWORD disposition,
                      DWORD flags) = 0;
  // GetFileInformationByHandle: true on success, else the error in
  // GetLastError.
  virtual bool Facts(HANDLE handle, BY_HANDLE_FILE_INFORMATION* facts) = 0;
  // GetFileInformationByHandleEx of FileAttributeTagInfo: true on success.
  virtual bool ReparseTag(HANDLE handle, FILE_ATTRIBUTE_TAG_INFO* tag) = 0;
  // SetSecurityInfo of the discretionary list `dacl` (null: none, which
  // lets everyone in) on the file `handle`; `what` holds
  // DACL_SECURITY_INFORMATION and whether the list is protected from what
  // the directory hands down. ERROR_SUCCESS or the error.
  virtual DWORD SetAccessList(HANDLE handle, SECURITY_INFORMATION what,
                              PACL dacl) = 0;
};

// The FileApi of the running process.
FileApi& SystemFileApi();

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_FILE_API_H_
