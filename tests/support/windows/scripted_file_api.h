// SPDX-License-Identifier: MIT
// A scripted file system for the Windows layer's tests: real files in a
// scratch directory, with what Wine cannot make added on top of them, a
// symbolic link, and the access lists a directory hands down to the files
// in it whose lists are not protected.
#ifndef NICKTOOL_TESTS_SUPPORT_WINDOWS_SCRIPTED_FILE_API_H_
#define NICKTOOL_TESTS_SUPPORT_WINDOWS_SCRIPTED_FILE_API_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows/file_api.h"

namespace nicktool {

// The discretionary list of the SDDL text `sddl` ("D:(A;ID;FA;;;WD)") in its
// own bytes; empty when the text does not parse or holds no list.
std::vector<unsigned char> ListOfText(const wchar_t* sddl);

class ScriptedFileApi final : public FileApi {
 public:
  // --- Setting the stage ---
  // Makes the real file at `link` a symbolic link to the one at `target`:
  // an open of `link` that does not ask for the reparse point itself
  // (FILE_FLAG_OPEN_REPARSE_POINT) opens `target`; one that does opens the
  // file at `link`, a reparse point tagged IO_REPARSE_TAG_SYMLINK. False
  // when `link` cannot be opened.
  bool MakeLink(const std::string& link, const std::string& target);
  // The entries, as SDDL text ("D:(A;OICI;FR;;;WD)"), that the directory
  // hands down to each file whose list is not protected: a list set on
  // such a file keeps them after its own, marked as inherited. False when
  // the text does not parse.
  bool HandDown(const wchar_t* sddl);

  // --- What was done ---
  // The discretionary list of the file at `path` as SDDL text, as the last
  // SetAccessList left it (what the directory hands down included); empty
  // when none was set on it.
  std::wstring AccessListOf(const std::string& path);

  HANDLE Open(const wchar_t* path, DWORD access, DWORD share,
              SECURITY_ATTRIBUTES* security, DWORD disposition,
              DWORD flags) override;
  bool Facts(HANDLE handle, BY_HANDLE_FILE_INFORMATION* facts) override;
  bool ReparseTag(HANDLE handle, FILE_ATTRIBUTE_TAG_INFO* tag) override;
  // As Windows sets it: PROTECTED_DACL_SECURITY_INFORMATION protects the
  // list, UNPROTECTED_DACL_SECURITY_INFORMATION unprotects it, neither
  // keeps the file's protection as it was (a file made with a protected
  // descriptor keeps it; any other inherits).
  DWORD SetAccessList(HANDLE handle, SECURITY_INFORMATION what,
                      PACL dacl) override;

 private:
  // A file, by its volume and index, whatever name or handle reaches it.
  using FileKey = std::pair<DWORD, uint64_t>;
  // The key of the file `handle` is open on; false when it cannot be read.
  static bool KeyOf(HANDLE handle, FileKey* key);

  std::map<std::wstring, std::wstring> links_;  // link path -> target path
  std::vector<FileKey> link_files_;             // the links' own files
  std::vector<unsigned char> handed_down_;      // an ACL, or empty
  std::map<FileKey, bool> protected_;           // as a file was made
  std::map<FileKey, std::vector<unsigned char>> lists_;  // as set
};

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_WINDOWS_SCRIPTED_FILE_API_H_
