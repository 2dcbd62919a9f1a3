// SPDX-License-Identifier: MIT
// Files past 2 GiB and past 4 GiB through the POSIX layer: a sparse file is
// found, opened, sized, written and read at offsets that a 32-bit off_t
// cannot hold, and the bytes land where the system itself reads them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/posix/posix_directory.h"
#include "platform/posix/posix_file.h"
#include "platform/system.h"
#include "support/subprocess.h"

namespace nicktool {
namespace {

constexpr int64_t k2GiB = int64_t{1} << 31;
constexpr int64_t k4GiB = int64_t{1} << 32;

// Opens the regular file at `path` through the directory handles the
// program uses: from the start directory, one name at a time.
std::unique_ptr<File> OpenThroughDirectories(const std::string& path,
                                             OpenMode mode) {
  std::string_view rest;
  std::unique_ptr<Directory> dir =
      OpenStartDirectory(path, &rest).value_or(nullptr);
  size_t cut;
  while (dir != nullptr && (cut = rest.find('/')) != std::string_view::npos) {
    if (cut > 0)
      dir = dir->OpenDirectory(rest.substr(0, cut)).value_or(nullptr);
    rest.remove_prefix(cut + 1);
  }
  if (dir == nullptr) return nullptr;
  EXPECT_EQ(dir->Lookup(rest, Follow::kNoFollow).kind, EntryKind::kRegular);
  return dir->OpenFile(rest, mode).value_or(nullptr);
}

// What the system reads at `offset` of `path`, by its own calls.
std::string SystemRead(const std::string& path, int64_t offset, size_t n) {
  std::string out(n, '?');
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "open failed";
  const ssize_t got = pread(fd, out.data(), n, static_cast<off_t>(offset));
  close(fd);
  return got < 0 ? "read failed" : out.substr(0, static_cast<size_t>(got));
}

// Makes `path` an empty sparse file of `length` bytes. False where the file
// system cannot hold a file that long.
bool MakeSparseFile(const std::string& path, int64_t length, std::string* why) {
  const int fd =
      open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *why = std::string("open: ") + std::strerror(errno);
    return false;
  }
  const bool made = ftruncate(fd, static_cast<off_t>(length)) == 0;
  if (!made) *why = std::string("ftruncate: ") + std::strerror(errno);
  close(fd);
  return made;
}

TEST(LargeFile, RecordsPastTwoAndFourGiBAreWrittenAndReadWhereTheyLie) {
  TempDir dir;
  const std::string path = dir.Join("USER.BBS");
  // A little past 4 GiB plus two records; the writes below do not grow it.
  const int64_t length = k4GiB + 4096;
  std::string why;
  if (!MakeSparseFile(path, length, &why)) {
    GTEST_SKIP() << "the file system under " << dir.path()
                 << " cannot hold a sparse file of " << length << " bytes ("
                 << why << ")";
  }
  const std::unique_ptr<File> file =
      OpenThroughDirectories(path, OpenMode::kReadWrite);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Size(), length);
  EXPECT_EQ(file->Info().kind, EntryKind::kRegular);

  const struct {
    int64_t offset;
    std::string record;
  } kRecords[] = {
      {k2GiB - 90, std::string(180, 'a')},  // across 2 GiB
      {k2GiB + 500, std::string(180, 'b')},
      {k4GiB - 7, std::string(180, 'c')},  // across 4 GiB
      {k4GiB + 1000, std::string(180, 'd')},
  };
  for (const auto& r : kRecords) {
    SCOPED_TRACE(r.offset);
    ASSERT_TRUE(file->WriteAt(r.offset, r.record.data(), 180));
  }
  for (const auto& r : kRecords) {
    SCOPED_TRACE(r.offset);
    std::string back(182, '?');
    ASSERT_EQ(file->ReadAt(r.offset - 1, back.data(), 182), 182);
    EXPECT_EQ(back, '\0' + r.record + '\0');
    EXPECT_EQ(SystemRead(path, r.offset, 180), r.record);
  }
  // Nothing landed at the offsets a 32-bit position would have wrapped to.
  EXPECT_EQ(SystemRead(path, 1000, 180), std::string(180, '\0'));
  EXPECT_EQ(SystemRead(path, 500, 180), std::string(180, '\0'));
  EXPECT_EQ(file->Size(), length);

  // A read across the end is short, one at the end reads nothing.
  char tail[10];
  EXPECT_EQ(file->ReadAt(length - 4, tail, 10), 4);
  EXPECT_EQ(file->ReadAt(length, tail, 10), 0);

  // Growing and cutting past 4 GiB.
  ASSERT_TRUE(file->WriteAt(length + k2GiB, "END", 3));
  EXPECT_EQ(file->Size(), length + k2GiB + 3);
  ASSERT_TRUE(file->Truncate(k4GiB + 1));
  EXPECT_EQ(file->Size(), k4GiB + 1);
  EXPECT_TRUE(file->Close());

  // Opened again for reading, the record past 4 GiB is still there.
  const std::unique_ptr<File> again =
      OpenThroughDirectories(path, OpenMode::kReadOnly);
  ASSERT_NE(again, nullptr);
  std::string back(8, '?');
  EXPECT_EQ(again->ReadAt(k4GiB - 7, back.data(), 8), 8);
  EXPECT_EQ(back, std::string(8, 'c'));
}

}  // namespace
}  // namespace nicktool
