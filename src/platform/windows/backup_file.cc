// SPDX-License-Identifier: MIT
// The file a Windows backup writes: the user file's discretionary list
// given to it and compared with its own, and its allocation size.
#include "platform/windows/backup_file.h"

// clang-format off
#include "platform/windows/windows_api.h"
#include <aclapi.h>
// clang-format on

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace nicktool {

namespace {

// A discretionary list's bytes (ReadStoredAccessList) copied where an ACL
// may lie, and checked to be one; null for none.
class AclOf final {
 public:
  explicit AclOf(const StoredAccessList& stored)
      : words_((stored.bytes.size() + sizeof(DWORD) - 1) / sizeof(DWORD)) {
    if (!stored.bytes.empty()) {
      std::memcpy(words_.data(), stored.bytes.data(), stored.bytes.size());
    }
    const auto* acl = reinterpret_cast<const ACL*>(words_.data());
    valid_ = stored.bytes.empty() || (stored.bytes.size() >= sizeof(ACL) &&
                                      acl->AclSize <= stored.bytes.size() &&
                                      IsValidAcl(const_cast<ACL*>(acl)));
  }
  bool valid() const { return valid_; }
  PACL get() {
    return words_.empty() ? nullptr : reinterpret_cast<PACL>(words_.data());
  }

 private:
  std::vector<DWORD> words_;
  bool valid_ = false;
};

// The discretionary list of `handle` into `*dacl` (null for none), kept
// alive by `*descriptor` (freed by the caller with LocalFree). Fails when
// it cannot be read.
Status ReadDacl(HANDLE handle, PACL* dacl, PSECURITY_DESCRIPTOR* descriptor) {
  *dacl = nullptr;
  *descriptor = nullptr;
  const DWORD code =
      GetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                      nullptr, nullptr, dacl, nullptr, descriptor);
  if (code != ERROR_SUCCESS) {
    return IoError{.op = IoOp::kReadAccessList, .code = code};
  }
  return {};
}

}  // namespace

// Whether two lists hold the same entries: type, rights and account, and
// flags other than the one saying an entry was inherited.
bool SameAccessEntries(PACL a, PACL b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (a->AceCount != b->AceCount) return false;
  for (DWORD i = 0; i < a->AceCount; ++i) {
    void* one = nullptr;
    void* two = nullptr;
    if (!GetAce(a, i, &one) || !GetAce(b, i, &two)) return false;
    const auto* x = static_cast<const ACE_HEADER*>(one);
    const auto* y = static_cast<const ACE_HEADER*>(two);
    if (x->AceType != y->AceType ||
        (x->AceFlags & ~INHERITED_ACE) != (y->AceFlags & ~INHERITED_ACE) ||
        x->AceSize != y->AceSize) {
      return false;
    }
    // Every entry type holds its rights and account after the header.
    if (memcmp(x + 1, y + 1, x->AceSize - sizeof(ACE_HEADER)) != 0) {
      return false;
    }
  }
  return true;
}

Result<AccessListCopy> WindowsBackupFile::CopyAccessList(
    const StoredAccessList& source) {
  // No list on the source lets everyone in: this file's own list, whatever
  // it is, is no wider.
  if (source.bytes.empty()) return AccessListCopy::kNone;
  AclOf dacl(source);
  if (!dacl.valid()) {
    return IoError{.op = IoOp::kCopyAccessList, .code = ERROR_INVALID_ACL};
  }
  // Protected: an older backup rewritten in place inherited its list from
  // the directory, and would otherwise keep what the directory hands down
  // beside the user file's entries.
  const DWORD code = api_.SetAccessList(
      held(), DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
      dacl.get());
  if (code != ERROR_SUCCESS) {
    return IoError{.op = IoOp::kCopyAccessList, .code = code};
  }
  return AccessListCopy::kCopied;
}

Result<AccessListMatch> WindowsBackupFile::MatchAccessList(
    const StoredAccessList& source) {
  if (KeepsNoAccessLists(held())) return AccessListMatch::kNone;
  AclOf theirs(source);
  if (!theirs.valid()) {
    return IoError{.op = IoOp::kReadAccessList, .code = ERROR_INVALID_ACL};
  }
  PACL mine = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  Status read = ReadDacl(held(), &mine, &descriptor);
  Result<AccessListMatch> match = AccessListMatch::kOther;
  if (!read.ok()) {
    match = std::move(read.error());
  } else if (SameAccessEntries(mine, theirs.get())) {
    match = AccessListMatch::kSame;
  }
  LocalFree(descriptor);
  return match;
}

Status WindowsBackupFile::Reserve(int64_t length) {
  const Result<int64_t> size = Size();
  if (!size.ok()) return size.error();
  if (length <= *size) return {};
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = length;
  if (SetFileInformationByHandle(io(), FileAllocationInfo, &allocation,
                                 sizeof allocation)) {
    return {};
  }
  IoError error = LastError(IoOp::kReserve);
  if (error.code == ERROR_CALL_NOT_IMPLEMENTED ||
      error.code == ERROR_NOT_SUPPORTED ||
      error.code == ERROR_INVALID_FUNCTION) {
    error.fault = IoFault::kNotOffered;
  }
  return error;
}

}  // namespace nicktool
