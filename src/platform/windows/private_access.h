// SPDX-License-Identifier: MIT
// A new file's access list that lets only the running user in, so a copy
// of the user file is private before its own list is given to it.
#ifndef NICKTOOL_PLATFORM_WINDOWS_PRIVATE_ACCESS_H_
#define NICKTOOL_PLATFORM_WINDOWS_PRIVATE_ACCESS_H_

#include <vector>

#include "platform/windows/windows_api.h"

namespace nicktool {

// A security descriptor whose access list lets only the running user in,
// protected from what the directory would hand down.
class PrivateAccess final {
 public:
  PrivateAccess() { ready_ = Build(); }
  PrivateAccess(const PrivateAccess&) = delete;
  PrivateAccess& operator=(const PrivateAccess&) = delete;

  // The attributes to create a file with; null (the directory's inherited
  // access) when the descriptor could not be made.
  SECURITY_ATTRIBUTES* attributes() { return ready_ ? &attributes_ : nullptr; }

 private:
  // Makes the descriptor; false when any step fails.
  bool Build();

  std::vector<unsigned char> user_;  // the token's TOKEN_USER
  std::vector<unsigned char> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool ready_ = false;
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_PRIVATE_ACCESS_H_
