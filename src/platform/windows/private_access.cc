// SPDX-License-Identifier: MIT
// The running user's own access list, for new files.
#include "platform/windows/private_access.h"

#include "platform/windows/unique_handle.h"

namespace nicktool {

// The descriptor keeps a pointer to the list in acl_, and attributes_ one to descriptor_, so these
// members must stay unmoved and unresized while the attributes are in use.
bool PrivateAccess::Build() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) {
    return false;
  }
  UniqueHandle token(raw);
  DWORD size = 0;
  // With no buffer this call fails but reports the size needed, so size is tested rather than the
  // result.
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return false;
  user_.resize(size);
  if (!GetTokenInformation(token.get(), TokenUser, user_.data(), size, &size)) {
    return false;
  }
  PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
  // SidStart, the last DWORD of the entry, is already the SID's start and is taken off once: a
  // 28-byte SID gives 8 + 12 - 4 + 28 = 44.
  const DWORD acl_size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) -
                         sizeof(DWORD) + GetLengthSid(sid);
  acl_.resize(acl_size);
  PACL acl = reinterpret_cast<PACL>(acl_.data());
  if (!InitializeAcl(acl, acl_size, ACL_REVISION) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
      !InitializeSecurityDescriptor(&descriptor_,
                                    SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
      !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED,
                                    SE_DACL_PROTECTED)) {
    return false;
  }
  // FALSE keeps child processes from inheriting the new file's handle.
  attributes_ = {sizeof attributes_, &descriptor_, FALSE};
  return true;
}

}  // namespace nicktool
