// SPDX-License-Identifier: MIT
// Entries held by O_PATH descriptors: each kind told from the descriptor, a
// link's text read from its own, and only a regular file reopened for I/O
// (a pipe sees no open, counted by inotify).
#include "platform/posix/posix_entry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/subprocess.h"

namespace nicktool {
namespace {

TEST(PosixEntry, EachKindIsToldAndOnlyARegularFileIsReopened) {
  TempDir dir;
  WriteFileBytes(dir.Join("FILE"), "12345");
  ASSERT_EQ(mkdir(dir.Join("DIR").c_str(), 0755), 0);
  WriteFileBytes(dir.Join("DIR/INSIDE"), "");
  ASSERT_EQ(mkfifo(dir.Join("FIFO").c_str(), 0666), 0);
  ASSERT_EQ(symlink("FILE", dir.Join("LINK").c_str()), 0);
  ASSERT_EQ(symlink("NOSUCH", dir.Join("DANGLING").c_str()), 0);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.Join("FIFO").c_str(), IN_OPEN), 0);
  const int held = open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);

  const struct {
    const char* name;
    EntryKind kind;
    const char* link;  // the text read, or nullptr for none
    bool file;         // reopened as a file
    bool directory;    // opened as a directory
  } kCases[] = {
      {"FILE", EntryKind::kRegular, nullptr, true, false},
      {"LINK", EntryKind::kSymlink, "FILE", false, false},
      {"DANGLING", EntryKind::kSymlink, "NOSUCH", false, false},
      {"DIR", EntryKind::kDirectory, nullptr, false, true},
      {"FIFO", EntryKind::kOther, nullptr, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Entry> entry = OpenEntryAt(held, c.name);
    ASSERT_NE(entry, nullptr);
    const EntryInfo info = entry->Info();
    EXPECT_EQ(info.kind, c.kind);
    struct stat st;
    ASSERT_EQ(lstat(dir.Join(c.name).c_str(), &st), 0);
    EXPECT_EQ(info.id.index, static_cast<uint64_t>(st.st_ino));
    const std::optional<std::string> text = entry->ReadLink();
    EXPECT_EQ(text.has_value(), c.link != nullptr);
    if (c.link != nullptr && text) {
      EXPECT_EQ(*text, c.link);
    }
    for (const OpenMode mode : {OpenMode::kReadWrite, OpenMode::kReadOnly}) {
      ReopenedFile reopened = entry->OpenAsFile(mode);
      EXPECT_FALSE(reopened.not_offered);
      ASSERT_EQ(reopened.file != nullptr, c.file);
      if (!reopened.file) continue;
      EXPECT_EQ(reopened.file->Info().id, info.id);
      char bytes[5] = {};
      EXPECT_EQ(reopened.file->ReadAt(0, bytes, 5), 5);
      EXPECT_EQ(reopened.file->WriteAt(0, "x", 1),
                mode == OpenMode::kReadWrite ? 1 : 0);
    }
    std::unique_ptr<Directory> opened = entry->OpenAsDirectory();
    ASSERT_EQ(opened != nullptr, c.directory);
    if (opened) {
      std::vector<std::string> names;
      EXPECT_TRUE(opened->ReadNames(&names));
      EXPECT_NE(std::find(names.begin(), names.end(), "INSIDE"), names.end());
      EXPECT_EQ(opened->Info().id, info.id);
    }
  }
  EXPECT_EQ(OpenEntryAt(held, "NOSUCH"), nullptr);
  // The root's parent is the root.
  const int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(root, 0);
  std::unique_ptr<Entry> up = OpenEntryAt(root, "..");
  ASSERT_NE(up, nullptr);
  struct stat root_stat;
  ASSERT_EQ(stat("/", &root_stat), 0);
  EXPECT_EQ(up->Info().id.index, static_cast<uint64_t>(root_stat.st_ino));
  close(root);
  close(held);

  char events[4096];
  EXPECT_LE(read(watch, events, sizeof events), 0) << "the pipe was opened";
  close(watch);
}

}  // namespace
}  // namespace nicktool
