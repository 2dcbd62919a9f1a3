// SPDX-License-Identifier: MIT
// On a real scratch directory: a file moved aside for a replacement is
// taken away with nothing of it left, read-only or held open, and a file
// with another name keeps its bytes.
#include "platform/windows/moved_aside.h"

// clang-format off
#include "platform/windows/windows_api.h"
// clang-format on

#include <gtest/gtest.h>

#include "platform/windows/text_codec.h"
#include "platform/windows/unique_handle.h"
#include "support/subprocess.h"

namespace nicktool {
namespace {

DWORD Attributes(const std::string& path) {
  return GetFileAttributesW(Cp437ToWide(path).c_str());
}

TEST(DiscardMovedAside, LeavesNoCopyOfTheRecordsBehind) {
  const struct {
    const char* what;
    bool read_only;
    bool held;  // another program holds it open, sharing no deletion
    bool removed;
  } kCases[] = {
      {"a plain file", false, false, true},
      {"a read-only file", true, false, true},
      {"a read-only file held open: emptied", true, true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string aside = dir.Join(".nicktool-replaced-x.tmp");
    WriteFileBytes(aside, "an older backup's records");
    UniqueHandle holder;
    if (c.held) {
      holder =
          UniqueHandle(CreateFileW(Cp437ToWide(aside).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(holder.valid());
    }
    if (c.read_only) {
      ASSERT_TRUE(SetFileAttributesW(Cp437ToWide(aside).c_str(),
                                     FILE_ATTRIBUTE_READONLY));
    }
    EXPECT_EQ(DiscardMovedAside(Cp437ToWide(aside)), c.removed);
    holder.Reset();
    if (c.removed) {
      EXPECT_FALSE(FileExists(aside));
    } else {
      EXPECT_EQ(ReadFileBytes(aside), "");
      EXPECT_EQ(Attributes(aside) & FILE_ATTRIBUTE_READONLY, 0u);
    }
  }
}

TEST(DiscardMovedAside, AFileWithAnotherNameKeepsItsBytesAndAttribute) {
  // The name moved aside may be a second name of the user file.
  TempDir dir;
  const std::string user = dir.Join("USER.BBS");
  const std::string aside = dir.Join(".nicktool-replaced-x.tmp");
  WriteFileBytes(user, "the user file's records");
  ASSERT_TRUE(CreateHardLinkW(Cp437ToWide(aside).c_str(),
                              Cp437ToWide(user).c_str(), nullptr));
  ASSERT_TRUE(
      SetFileAttributesW(Cp437ToWide(user).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(DiscardMovedAside(Cp437ToWide(aside)));
  EXPECT_FALSE(FileExists(aside));
  EXPECT_EQ(ReadFileBytes(user), "the user file's records");
  EXPECT_NE(Attributes(user) & FILE_ATTRIBUTE_READONLY, 0u);
  SetFileAttributesW(Cp437ToWide(user).c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace nicktool
