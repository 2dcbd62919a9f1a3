// SPDX-License-Identifier: MIT
// The handles of the in-memory system: a directory of the fake system, from
// which its files are opened.
#ifndef NICKTOOL_TESTS_SUPPORT_FAKE_FILES_H_
#define NICKTOOL_TESTS_SUPPORT_FAKE_FILES_H_

#include <memory>
#include <string>

#include "platform/system.h"
#include "support/fake_system.h"

namespace nicktool {

// The directory stored as `path` ("" for the current directory, "/" for
// the root) of `system`.
std::unique_ptr<Directory> MakeFakeDirectory(FakeSystem& system,
                                             std::string path);

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_FAKE_FILES_H_
