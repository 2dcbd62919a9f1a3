// SPDX-License-Identifier: MIT
// The targets of links and junctions as the walk takes them, and an entry
// opened at a link's name (the rest of an entry held by its handle is the
// contract's, tests/contract; Wine makes no links, so the scripted file
// system makes one of a real file).
#include "platform/windows/entry.h"

// clang-format off
#include "platform/windows/windows_api.h"
// clang-format on

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/windows/text_codec.h"
#include "support/subprocess.h"
#include "support/windows/scripted_file_api.h"

namespace nicktool {
namespace {

TEST(ReparseTargetPath, AbsoluteTargetsLoseTheirPrefixAndRelativeOnesStay) {
  const struct {
    const wchar_t* target;
    bool relative;
    const char* path;
  } kCases[] = {
      {L"\\??\\C:\\BBS\\USER.DAT", false, "C:/BBS/USER.DAT"},
      {L"\\??\\UNC\\server\\share\\USER.DAT", false, "//server/share/USER.DAT"},
      {L"..\\DATA\\USER.DAT", true, "../DATA/USER.DAT"},
      {L"USER.DAT", true, "USER.DAT"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ReparseTargetPath(c.target, c.relative), c.path) << c.path;
  }
}

TEST(OpenEntryAt, AnEntryAtALinksNameHoldsTheLinkNeverItsTarget) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.DAT"), "records");
  WriteFileBytes(dir.Join("USER.BBS"), "the link's own");
  ScriptedFileApi api;
  ASSERT_TRUE(api.MakeLink(dir.Join("USER.BBS"), dir.Join("USER.DAT")));

  Result<std::unique_ptr<Entry>> link =
      OpenEntryAt(Cp437ToWide(dir.Join("USER.BBS")), api);
  ASSERT_TRUE(link.ok());
  EXPECT_EQ((*link)->Info().kind, EntryKind::kSymlink);
  // Nothing is read or written through it.
  EXPECT_TRUE((*link)->OpenAsFile(OpenMode::kReadOnly).Is(IoFault::kWrongKind));
  EXPECT_TRUE((*link)->OpenAsBackupFile().Is(IoFault::kWrongKind));
  EXPECT_TRUE((*link)->OpenAsDirectory().Is(IoFault::kWrongKind));

  // The target itself, at its own name, is the file.
  Result<std::unique_ptr<Entry>> target =
      OpenEntryAt(Cp437ToWide(dir.Join("USER.DAT")), api);
  ASSERT_TRUE(target.ok());
  EXPECT_EQ((*target)->Info().kind, EntryKind::kRegular);
  Result<std::unique_ptr<File>> file =
      (*target)->OpenAsFile(OpenMode::kReadOnly);
  ASSERT_TRUE(file.ok());
  char bytes[16];
  const Result<int64_t> got = (*file)->ReadAt(0, bytes, sizeof bytes);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(std::string(bytes, static_cast<size_t>(*got)), "records");
}

}  // namespace
}  // namespace nicktool
