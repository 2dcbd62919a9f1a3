// SPDX-License-Identifier: MIT
// The scripted file system: the real calls on real files, with links and
// handed-down access lists kept beside them by file.
#include "support/windows/scripted_file_api.h"

// clang-format off
#include "platform/windows/windows_api.h"
#include <sddl.h>
// clang-format on

#include <algorithm>
#include <cstring>

#include "platform/windows/text_codec.h"
#include "platform/windows/unique_handle.h"

namespace nicktool {

namespace {

// Appends the entries of `from` to `to`, marked `extra_flags` and stripped
// of `dropped_flags`; false when one does not fit.
bool AppendEntries(PACL to, PACL from, BYTE extra_flags, BYTE dropped_flags) {
  // Entries are added at the end in source order, so the order that decides access is kept. A
  // false midway leaves the entries already added in `to`.
  for (DWORD i = 0; i < from->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(from, i, &entry)) return false;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    // GetAce points into `from` itself. The flags are changed on a copy, so handed_down_ keeps its
    // own flags for the next file that takes entries from it.
    std::vector<unsigned char> copy(header->AceSize);
    std::memcpy(copy.data(), entry, copy.size());
    auto* copied = reinterpret_cast<ACE_HEADER*>(copy.data());
    // The drop comes before the marking: an OICI entry (0x03) with 0x0F dropped and INHERITED_ACE
    // (0x10) added ends as 0x10. With both arguments 0 the flags stay as they were.
    copied->AceFlags =
        static_cast<BYTE>((copied->AceFlags & ~dropped_flags) | extra_flags);
    if (!AddAce(to, ACL_REVISION, MAXDWORD, copy.data(),
                static_cast<DWORD>(copy.size()))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<unsigned char> ListOfText(const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          sddl, SDDL_REVISION_1, &descriptor, nullptr)) {
    return {};
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL list = nullptr;
  std::vector<unsigned char> bytes;
  // A descriptor can hold a list that is present but null. It gives empty bytes, just as text that
  // does not parse does, so callers cannot tell the two apart.
  if (GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) &&
      present && list != nullptr) {
    const auto* start = reinterpret_cast<const unsigned char*>(list);
    bytes.assign(start, start + list->AclSize);
  }
  // `list` points into the descriptor, so the bytes have to be copied out before this call.
  LocalFree(descriptor);
  return bytes;
}

bool ScriptedFileApi::KeyOf(HANDLE handle, FileKey* key) {
  BY_HANDLE_FILE_INFORMATION facts;
  // The index comes in two halves: high 1 and low 2 make 0x100000002. Together with the volume
  // number it names the file, so two handles opened through different paths give the same key.
  if (!GetFileInformationByHandle(handle, &facts)) return false;
  *key = {facts.dwVolumeSerialNumber,
          (uint64_t{facts.nFileIndexHigh} << 32) | facts.nFileIndexLow};
  return true;
}

bool ScriptedFileApi::MakeLink(const std::string& link,
                               const std::string& target) {
  const std::wstring path = Cp437ToWide(link);
  // This goes to CreateFileW and not to Open, which would follow a link already made at this path
  // and give the key of its target.
  UniqueHandle own(
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  FileKey key;
  if (!own.valid() || !KeyOf(own.get(), &key)) return false;
  // The path is kept as spelled, and Open looks up that exact spelling. Making the link again
  // replaces its target; the second key in link_files_ changes nothing, since that list is only
  // searched.
  links_[path] = Cp437ToWide(target);
  link_files_.push_back(key);
  return true;
}

bool ScriptedFileApi::HandDown(const wchar_t* sddl) {
  // The old entries are replaced even when the text gives none, so after a false nothing is handed
  // down. Lists already set on files stay as they are.
  handed_down_ = ListOfText(sddl);
  return !handed_down_.empty();
}

std::wstring ScriptedFileApi::AccessListOf(const std::string& path) {
  UniqueHandle file(
      CreateFileW(Cp437ToWide(path).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, 0, nullptr));
  FileKey key;
  if (!file.valid() || !KeyOf(file.get(), &key)) return L"";
  const auto found = lists_.find(key);
  if (found == lists_.end()) return L"";
  // The descriptor only points at the bytes in lists_, which must stay in place until the text is
  // made. An empty vector stands for a null list, unlike a file with no entry at all, which
  // returned above.
  SECURITY_DESCRIPTOR descriptor;
  if (!InitializeSecurityDescriptor(&descriptor,
                                    SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(
          &descriptor, TRUE,
          found->second.empty() ? nullptr
                                : reinterpret_cast<PACL>(found->second.data()),
          FALSE)) {
    return L"";
  }
  wchar_t* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
          &descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
          nullptr)) {
    return L"";
  }
  std::wstring result(text);
  LocalFree(text);
  return result;
}

HANDLE ScriptedFileApi::Open(const wchar_t* path, DWORD access, DWORD share,
                             SECURITY_ATTRIBUTES* security, DWORD disposition,
                             DWORD flags) {
  const auto link = links_.find(path);
  // One step only: with a -> b and b -> c, opening a opens the file at b, since the target is not
  // looked up again.
  if (link != links_.end() && (flags & FILE_FLAG_OPEN_REPARSE_POINT) == 0) {
    path = link->second.c_str();  // followed
  }
  const HANDLE handle =
      CreateFileW(path, access, share, security, disposition, flags, nullptr);
  FileKey key;
  // Only CREATE_NEW is sure to have made the file. Any other disposition may have opened an
  // existing one, whose recorded protection must not be overwritten.
  if (handle != INVALID_HANDLE_VALUE && disposition == CREATE_NEW &&
      KeyOf(handle, &key)) {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    protected_[key] =
        security != nullptr && security->lpSecurityDescriptor != nullptr &&
        GetSecurityDescriptorControl(security->lpSecurityDescriptor, &control,
                                     &revision) &&
        (control & SE_DACL_PROTECTED) != 0;
  }
  return handle;
}

bool ScriptedFileApi::Facts(HANDLE handle, BY_HANDLE_FILE_INFORMATION* facts) {
  if (!GetFileInformationByHandle(handle, facts)) return false;
  const FileKey key = {
      facts->dwVolumeSerialNumber,
      (uint64_t{facts->nFileIndexHigh} << 32) | facts->nFileIndexLow};
  // The match is by file, not by path: a handle that came through the link is open on the target
  // and is not marked, while one opened with FILE_FLAG_OPEN_REPARSE_POINT is on the link's own
  // file and is.
  if (std::find(link_files_.begin(), link_files_.end(), key) !=
      link_files_.end()) {
    facts->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  }
  return true;
}

bool ScriptedFileApi::ReparseTag(HANDLE handle, FILE_ATTRIBUTE_TAG_INFO* tag) {
  BY_HANDLE_FILE_INFORMATION facts;
  // Asking Facts, not the system, keeps the attributes and the tag in agreement for a link.
  if (!Facts(handle, &facts)) return false;
  tag->FileAttributes = facts.dwFileAttributes;
  tag->ReparseTag = (facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                        ? IO_REPARSE_TAG_SYMLINK
                        : 0;
  return true;
}

DWORD ScriptedFileApi::SetAccessList(HANDLE handle, SECURITY_INFORMATION what,
                                     PACL dacl) {
  FileKey key;
  if (!KeyOf(handle, &key)) return GetLastError();
  // Without this bit the call changes nothing here, not even the protection, whichever other bits
  // are set.
  if ((what & DACL_SECURITY_INFORMATION) == 0) return ERROR_SUCCESS;
  bool& is_protected = protected_[key];  // a file made by no Open inherits
  // When both bits are given, protecting wins.
  if ((what & PROTECTED_DACL_SECURITY_INFORMATION) != 0) {
    is_protected = true;
  } else if ((what & UNPROTECTED_DACL_SECURITY_INFORMATION) != 0) {
    is_protected = false;
  }
  std::vector<unsigned char>& list = lists_[key];
  if (dacl == nullptr) {
    list.clear();  // none: everyone is let in, and nothing is handed down
    return ERROR_SUCCESS;
  }
  // Decided after the bits above took effect, so a call that unprotects the file takes the
  // handed-down entries at once.
  const bool inherits = !is_protected && !handed_down_.empty();
  // Both sizes count an ACL header but the result needs one, so the entries fit: two lists of 28
  // bytes, each an 8-byte header and a 20-byte entry, give 56 where 48 are needed.
  const DWORD size =
      dacl->AclSize + (inherits ? static_cast<DWORD>(handed_down_.size()) : 0);
  list.assign(size, 0);
  PACL result = reinterpret_cast<PACL>(list.data());
  if (!InitializeAcl(result, size, ACL_REVISION) ||
      !AppendEntries(result, dacl, 0, 0)) {
    return ERROR_INVALID_ACL;
  }
  // A file passes nothing on: the entries it takes lose the flags that hand
  // them further down.
  constexpr BYTE kPassesOn = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE |
                             NO_PROPAGATE_INHERIT_ACE | INHERIT_ONLY_ACE;
  // The file's own entries are already in, so the inherited ones come after them. An OICI entry
  // loses both flags here and shows as ID in AccessListOf.
  if (inherits &&
      !AppendEntries(result, reinterpret_cast<PACL>(handed_down_.data()),
                     INHERITED_ACE, kPassesOn)) {
    return ERROR_INVALID_ACL;
  }
  return ERROR_SUCCESS;
}

}  // namespace nicktool
