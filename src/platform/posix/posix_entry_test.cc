// SPDX-License-Identifier: MIT
// What only an entry held by an O_PATH descriptor promises, beside the
// contract (tests/contract): its identity is the stat's, a pipe sees no
// open (counted by inotify), and the root's parent is the root.
#include "platform/posix/posix_entry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "support/subprocess.h"

namespace nicktool {
namespace {

TEST(PosixEntry, APipeIsNeverOpenedAndTheIdentityIsTheStats) {
  TempDir dir;
  WriteFileBytes(dir.Join("FILE"), "12345");
  ASSERT_EQ(mkfifo(dir.Join("FIFO").c_str(), 0666), 0);
  ASSERT_EQ(symlink("FILE", dir.Join("LINK").c_str()), 0);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.Join("FIFO").c_str(), IN_OPEN), 0);
  const int held = open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);

  for (const char* name : {"FILE", "LINK", "FIFO"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<Entry> entry = OpenEntryAt(held, name).value_or(nullptr);
    ASSERT_NE(entry, nullptr);
    struct stat st;
    ASSERT_EQ(lstat(dir.Join(name).c_str(), &st), 0);
    EXPECT_EQ(entry->Info().id.index, static_cast<uint64_t>(st.st_ino));
    EXPECT_EQ(entry->Info().id.volume, static_cast<uint64_t>(st.st_dev));
    for (const OpenMode mode : {OpenMode::kReadWrite, OpenMode::kReadOnly}) {
      EXPECT_EQ(entry->OpenAsFile(mode).ok(), std::string(name) == "FILE");
    }
    EXPECT_FALSE(entry->OpenAsDirectory().ok());
  }
  EXPECT_FALSE(OpenEntryAt(held, "NOSUCH").ok());
  // The root's parent is the root.
  const int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(root, 0);
  std::unique_ptr<Entry> up = OpenEntryAt(root, "..").value_or(nullptr);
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
