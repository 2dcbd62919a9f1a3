// SPDX-License-Identifier: MIT
// A disk file opened at a full path where the name is a symbolic link: the
// link is followed only where the caller asks, and never opened itself
// (Wine makes no links, so the scripted file system makes one of a real
// file).
#include "platform/windows/disk_file.h"

// clang-format off
#include "platform/windows/windows_api.h"
// clang-format on

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/windows/file.h"
#include "platform/windows/text_codec.h"
#include "support/subprocess.h"
#include "support/windows/scripted_file_api.h"

namespace nicktool {
namespace {

// The first bytes of the file `handle` is open on; "" where none are read.
std::string BytesOf(UniqueHandle handle) {
  WindowsFile file(std::move(handle), false);
  char bytes[64];
  const Result<int64_t> got = file.ReadAt(0, bytes, sizeof bytes);
  return got.ok() ? std::string(bytes, static_cast<size_t>(*got)) : "";
}

TEST(OpenDiskFileAt, ALinkIsFollowedOnlyWhereAskedAndNeverOpenedItself) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.DAT"), "records");
  WriteFileBytes(dir.Join("USER.BBS"), "the link's own");
  ScriptedFileApi api;
  ASSERT_TRUE(api.MakeLink(dir.Join("USER.BBS"), dir.Join("USER.DAT")));
  const struct {
    const char* name;
    Follow follow;
    const char* bytes;  // null: refused as the wrong kind
  } kCases[] = {
      {"USER.BBS", Follow::kFollow, "records"},
      {"USER.BBS", Follow::kNoFollow, nullptr},
      {"USER.DAT", Follow::kNoFollow, "records"},
      {"USER.DAT", Follow::kFollow, "records"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name) +
                 (c.follow == Follow::kFollow ? " followed" : " not followed"));
    Result<UniqueHandle> opened =
        OpenDiskFileAt(Cp437ToWide(dir.Join(c.name)), c.follow, c.name, api);
    if (c.bytes == nullptr) {
      ASSERT_FALSE(opened.ok());
      EXPECT_EQ(opened.error().fault, IoFault::kWrongKind);
      EXPECT_EQ(opened.error().path, c.name);
    } else {
      ASSERT_TRUE(opened.ok());
      EXPECT_EQ(BytesOf(std::move(*opened)), c.bytes);
    }
  }
}

}  // namespace
}  // namespace nicktool
