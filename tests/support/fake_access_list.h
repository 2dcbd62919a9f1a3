// SPDX-License-Identifier: MIT
// The fake system's access lists, held as text in the form setfacl takes
// ("user:2001:rw-,group::r--,group:3000:r-x,mask::r-x"), read and written as
// the seam's entries.
#ifndef NICKTOOL_TESTS_SUPPORT_FAKE_ACCESS_LIST_H_
#define NICKTOOL_TESTS_SUPPORT_FAKE_ACCESS_LIST_H_

#include <cstdint>
#include <string>
#include <vector>

#include "files/access_rules.h"
#include "platform/file.h"

namespace nicktool {

// The list the text `text` stands for on a file of the permission bits
// `mode`, as a real system would report it: the named users' entries, the
// owning group's (from "group::", else the group bits of `mode`) and the
// named groups', in the kernel's order; kNone for an empty text. "mask::",
// "user::", "other::" and "default:" entries are left to the permission
// bits (and to new files); a text that is not of this form fails (EINVAL).
Result<AccessListRead> FakeAccessList(const std::string& text, uint32_t mode);

// The text of the list `entries` (as FakeAccessList reads it back); empty
// for none.
std::string FakeAccessListText(const std::vector<AccessEntry>& entries);

// The permissions of an `owner`, `group`, `mode` (its group bits the mask
// where there is a list) and the list `list` (as FakeAccessList reads it),
// for the rules' unit tests.
Permissions TestPermissions(int64_t owner, int64_t group, uint32_t mode,
                            const std::string& list = "", bool sticky = false);

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_FAKE_ACCESS_LIST_H_
