// SPDX-License-Identifier: MIT
// What the contract suites of Directory, Entry and File share: the stage
// each implementation sets them on. The contract is written once and run on
// every implementation a build has (the real system's and the in-memory
// fake's), over the primitives the walk and the backup rely on. Where
// systems differ, the stage says which answer is its own; what a stage
// cannot make is skipped with its reason.
//
// A stage type S provides:
//   S::kNamesFoldCase       names are found whatever their letter case
//   S::kCopiesBetweenFiles  the system copies between two files itself
//   S::kReplacedOpenFileKeepsBytes  a file renamed over while held open
//                           still reads its bytes through the handle
//   S::kNoLinks, kNoLostDirectory, kNoShortWrites, kNoLargeFiles,
//   kNoOtherUser            nullptr where the stage makes it, else the
//                           reason it cannot (the case is skipped)
//   void MakeFile(name, bytes), MakeDirectory(name), MakeLink(name, text)
//   std::string Bytes(name)     a file's bytes, read beside the seam
//   std::set<std::string> Names(dir)  a directory's names ("" the stage's)
//   std::unique_ptr<Directory> Open()  the stage's directory
//   std::string ShortNameOf(name)  the short (8.3) name the stage's system
//                               gave the entry `name`, read beside the
//                               seam; empty for none
//   void LoseDirectory(name)    removes the empty directory `name`
//   const char* Protect(name)   keeps the user AsOtherUser runs as from
//                               writing `name`; nullptr, or why it cannot
//   int AsOtherUser(body)       runs `body` as a user that is not the
//                               superuser and owns nothing here (where
//                               kNoOtherUser, as the stage's own user: for
//                               a protection that binds every user); its
//                               answer
//   const char* GiveAccessList(name)  gives `name` a list of its own;
//                               nullptr, or why it cannot
//   int64_t CutWrite(file, data)  writes `data` at 0 through `file` where
//                               the system stops part way; the byte its
//                               failure names (the bytes it put), or -1
//                               where it did not fail
//   S::kMountTable              what Mount() says of the stage's mounts
//   const char* MakeMount(name, mounter)  makes `name` a directory on a
//                               FUSE mount of its own that the user
//                               `mounter` mounted; nullptr, or why it cannot
#ifndef NICKTOOL_TESTS_CONTRACT_CONTRACT_STAGE_H_
#define NICKTOOL_TESTS_CONTRACT_CONTRACT_STAGE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/system.h"

namespace nicktool {

// The whole content of `file` as ReadAt gives it, in small pieces.
inline std::string ReadThrough(File& file) {
  std::string all;
  char piece[7];
  for (int64_t at = 0;;) {
    const Result<int64_t> got = file.ReadAt(at, piece, sizeof piece);
    if (!got.ok() || *got == 0) return all;
    all.append(piece, static_cast<size_t>(*got));
    at += *got;
  }
}

// A contract case on a fresh stage of the type `Stage`.
template <typename Stage>
class StageTest : public ::testing::Test {
 protected:
  Stage stage_;
};

// Skips the case, saying why, when `reason` is not null.
#define NICKTOOL_SKIP_IF_REASON(reason)               \
  do {                                                \
    if (const char* why = (reason); why != nullptr) { \
      GTEST_SKIP() << why;                            \
    }                                                 \
  } while (false)

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_CONTRACT_CONTRACT_STAGE_H_
