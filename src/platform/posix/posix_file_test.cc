// SPDX-License-Identifier: MIT
// What only the POSIX file and directory primitives promise, beside the
// contract every file system keeps (tests/contract): a pipe or a link to
// one is never opened and never blocks an open, the identity and bits a
// lookup reads from the stat, a temporary file private whatever the umask,
// access lists checked against getfacl (an inherited one taken off, lists
// compared entry by entry), reserved space on disk, the lock met by another
// process, a write at a file-size limit, and a waiting read ended by an
// ending signal.
#include "platform/posix/posix_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/posix/posix_directory.h"
#include "support/access_lists.h"
#include "support/spawn.h"
#include "support/subprocess.h"

namespace nicktool {
namespace {

std::unique_ptr<PosixDirectory> OpenDir(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  return std::make_unique<PosixDirectory>(fd);
}

struct stat LinkStat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(PosixDirectoryLookup, TellsAPipeAndReadsTheIdentityAndBitsOfTheStat) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  WriteFileBytes(dir.Join("FILE"), "12345");
  ASSERT_EQ(chmod(dir.Join("FILE").c_str(), 0620), 0);
  ASSERT_EQ(mkfifo(dir.Join("FIFO").c_str(), 0600), 0);
  ASSERT_EQ(symlink("FILE", dir.Join("LINK").c_str()), 0);
  const struct stat file = LinkStat(dir.Join("FILE"));
  const struct stat link = LinkStat(dir.Join("LINK"));
  const auto directory = OpenDir(dir.path());

  const struct {
    const char* name;
    Follow follow;
    EntryKind kind;
    ino_t inode;  // 0: not checked
  } kCases[] = {
      {"FILE", Follow::kNoFollow, EntryKind::kRegular, file.st_ino},
      {"LINK", Follow::kNoFollow, EntryKind::kSymlink, link.st_ino},
      {"FIFO", Follow::kNoFollow, EntryKind::kOther, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << c.name << (c.follow == Follow::kFollow ? " followed" : ""));
    const EntryInfo info = directory->Lookup(c.name, c.follow);
    EXPECT_EQ(info.kind, c.kind);
    if (c.inode != 0) {
      EXPECT_EQ(info.id.index, static_cast<uint64_t>(c.inode));
      EXPECT_EQ(info.id.volume, static_cast<uint64_t>(file.st_dev));
    }
  }
  const EntryInfo info = directory->Lookup("FILE", Follow::kNoFollow);
  EXPECT_EQ(info.mode, 0620u);
  EXPECT_EQ(info.owner, static_cast<int64_t>(file.st_uid));
  EXPECT_EQ(info.links, 1u);
  EXPECT_TRUE(info.others_may_write);  // its group may
  // The directory is open to every user.
  EXPECT_TRUE(directory->Info().others_may_write);
  EXPECT_EQ(directory->Info().kind, EntryKind::kDirectory);
}

TEST(PosixDirectoryOpenFile, APipeOrALinkToOneIsNeverOpenedAndNeverBlocks) {
  TempDir dir;
  WriteFileBytes(dir.Join("FILE"), "records");
  ASSERT_EQ(mkfifo(dir.Join("FIFO").c_str(), 0666), 0);
  ASSERT_EQ(symlink("FIFO", dir.Join("TO_FIFO").c_str()), 0);
  const struct {
    const char* name;
    bool opens;
  } kCases[] = {
      {"FILE", true},
      {"FIFO", false},
      {"TO_FIFO", false},
  };
  for (const auto& c : kCases) {
    for (OpenMode mode : {OpenMode::kReadOnly, OpenMode::kReadWrite}) {
      SCOPED_TRACE(::testing::Message()
                   << c.name
                   << (mode == OpenMode::kReadWrite ? " read-write" : ""));
      // In a child, so that an open that blocks (a pipe with nobody at its
      // other end) fails the test instead of hanging it.
      const ChildEnd end = RunInChild([&] {
        const auto directory = OpenDir(dir.path());
        Result<std::unique_ptr<File>> file = directory->OpenFile(c.name, mode);
        if (!file.ok()) return 1;
        char buf[16] = {};
        return (*file)->ReadAt(0, buf, sizeof buf) == 7 ? 0 : 2;
      });
      EXPECT_EQ(end.exit_status, c.opens ? 0 : 1);
    }
  }
}

TEST(PosixDirectoryCreateNew, NeverOpensAPipeThatHasTheName) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.Join("FIFO").c_str(), 0666), 0);
  // In a child, so that an open that blocks fails the test.
  const ChildEnd end = RunInChild([&] {
    return OpenDir(dir.path())->CreateNew("FIFO").Is(IoFault::kExists) ? 0 : 1;
  });
  EXPECT_EQ(end.exit_status, 0);
}

TEST(PosixDirectoryCreateNew, IsPrivateWhateverTheUmask) {
  TempDir dir;
  const auto directory = OpenDir(dir.path());
  // Even with nothing masked out, only the owner may use the file.
  const mode_t saved_mask = umask(0);
  Result<std::unique_ptr<File>> made = directory->CreateNew("COPY");
  umask(saved_mask);
  ASSERT_TRUE(made.ok());
  const struct stat st = LinkStat(dir.Join("COPY"));
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ((*made)->Info().id.index, static_cast<uint64_t>(st.st_ino));
}

class PosixFileAccessListTest : public AccessListTest {};

TEST_F(PosixFileAccessListTest, CopiesTheSourcesList) {
  WriteFileBytes(dir_.Join("USER.BBS"), "records");
  WriteFileBytes(dir_.Join("COPY"), "");
  int status = 0;
  Shell("setfacl -m u:65534:r,g:65534:rw " + Quoted(dir_.Join("USER.BBS")),
        &status);
  ASSERT_EQ(status, 0);
  const auto directory = OpenDir(dir_.path());
  std::unique_ptr<File> source =
      directory->OpenFile("USER.BBS", OpenMode::kReadOnly).value_or(nullptr);
  std::unique_ptr<File> copy =
      directory->OpenFile("COPY", OpenMode::kReadWrite).value_or(nullptr);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(copy, nullptr);

  EXPECT_EQ(copy->CopyAccessListFrom(*source), AccessListCopy::kCopied);
  const std::string list = AccessList(dir_.Join("COPY"));
  EXPECT_NE(list.find("user:65534:r--"), std::string::npos) << list;
  EXPECT_NE(list.find("group:65534:rw-"), std::string::npos) << list;
  EXPECT_EQ(list, AccessList(dir_.Join("USER.BBS")));
}

TEST_F(PosixFileAccessListTest, TakesAnInheritedListOffWhereTheSourceHasNone) {
  // A directory whose default list gives every new file in it an entry
  // for nobody.
  const std::string shared = dir_.Join("SHARED");
  ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
  int status = 0;
  Shell("setfacl -d -m u:65534:rw " + Quoted(shared), &status);
  ASSERT_EQ(status, 0);
  WriteFileBytes(dir_.Join("USER.BBS"), "records");
  const auto top = OpenDir(dir_.path());
  std::unique_ptr<File> source =
      top->OpenFile("USER.BBS", OpenMode::kReadOnly).value_or(nullptr);
  ASSERT_NE(source, nullptr);
  Result<std::unique_ptr<File>> made = OpenDir(shared)->CreateNew("COPY");
  ASSERT_TRUE(made.ok());
  ASSERT_NE(AccessList(shared + "/COPY").find("user:65534"), std::string::npos);

  EXPECT_EQ((*made)->CopyAccessListFrom(*source), AccessListCopy::kNone);
  const std::string list = AccessList(shared + "/COPY");
  EXPECT_EQ(list.find("user:65534"), std::string::npos) << list;
  EXPECT_EQ(list.find("mask::"), std::string::npos) << list;
}

TEST_F(PosixFileAccessListTest, MatchesOnlyTheSameNamedEntries) {
  // The user file's list, and a backup under each list it may have; the
  // bits (the owner's, the mask, others') are not the list's to compare.
  const struct {
    const char* what;
    const char* list;  // setfacl -m for the backup
    AccessListMatch match;
  } kCases[] = {
      {"the same entries", "u:65534:r,g:65534:rw", AccessListMatch::kSame},
      {"the same entries, other bits", "u:65534:r,g:65534:rw,o::r",
       AccessListMatch::kSame},
      {"one more user", "u:65534:r,g:65534:rw,u:65533:r",
       AccessListMatch::kOther},
      {"other rights", "u:65534:rw,g:65534:rw", AccessListMatch::kOther},
  };
  WriteFileBytes(dir_.Join("USER.BBS"), "records");
  int status = 0;
  Shell("setfacl -m u:65534:r,g:65534:rw " + Quoted(dir_.Join("USER.BBS")),
        &status);
  ASSERT_EQ(status, 0);
  const auto directory = OpenDir(dir_.path());
  std::unique_ptr<File> source =
      directory->OpenFile("USER.BBS", OpenMode::kReadOnly).value_or(nullptr);
  ASSERT_NE(source, nullptr);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string backup = dir_.Join("USER.BAK");
    unlink(backup.c_str());
    WriteFileBytes(backup, "older");
    Shell("setfacl -m " + std::string(c.list) + " " + Quoted(backup), &status);
    ASSERT_EQ(status, 0);
    std::unique_ptr<File> file =
        directory->OpenFile("USER.BAK", OpenMode::kReadWrite).value_or(nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->MatchAccessList(*source), c.match);
  }
}

TEST(PosixFileReserve, TheReservedSpaceIsOnDisk) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BAK"), "old");
  const auto directory = OpenDir(dir.path());
  std::unique_ptr<File> file =
      directory->OpenFile("USER.BAK", OpenMode::kReadWrite).value_or(nullptr);
  ASSERT_NE(file, nullptr);
  if (!file->Reserve(100000)) {
    GTEST_SKIP() << "this file system sets no space aside (fallocate)";
  }
  EXPECT_GE(LinkStat(dir.Join("USER.BAK")).st_blocks * 512, 100000);
}

TEST(PosixFileLockForEditing, AnotherProcessIsRefusedUntilTheHolderCloses) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "records");
  const auto directory = OpenDir(dir.path());
  std::unique_ptr<File> first =
      directory->OpenFile("USER.BBS", OpenMode::kReadWrite).value_or(nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->LockForEditing());
  // 0: locked; 1: held by another run (EWOULDBLOCK); 2: another failure.
  const auto other_process = [&] {
    Result<std::unique_ptr<File>> other =
        OpenDir(dir.path())->OpenFile("USER.BBS", OpenMode::kReadOnly);
    if (!other.ok()) return 9;
    const Status locked = (*other)->LockForEditing();
    if (locked.ok()) return 0;
    return locked.Is(IoFault::kHeldByAnother) &&
                   locked.error().code == EWOULDBLOCK
               ? 1
               : 2;
  };
  EXPECT_EQ(RunInChild(other_process).exit_status, 1);
  EXPECT_TRUE(first->Close());
  EXPECT_EQ(RunInChild(other_process).exit_status, 0);
}

TEST(PosixFileWriteAt, AWriteThatStartsAtAFileSizeLimitPutsNothing) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "");
  constexpr rlim_t kLimit = 1000;
  const std::string data(kLimit, 'x');
  // In a child, as the limit and the ignored signal last for the process.
  const ChildEnd end = RunInChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {kLimit, kLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 9;
    std::unique_ptr<File> file =
        OpenDir(dir.path())
            ->OpenFile("USER.BBS", OpenMode::kReadWrite)
            .value_or(nullptr);
    if (!file) return 8;
    if (!file->WriteAt(0, data.data(), kLimit)) return 1;
    // Nothing is put: the failure is at its first byte, the limit's error.
    const Status past = file->WriteAt(kLimit, data.data(), 10);
    return !past.ok() && past.error().offset == static_cast<int64_t>(kLimit) &&
                   past.error().code == EFBIG
               ? 0
               : 2;
  });
  EXPECT_EQ(end.exit_status, 0);
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), data);
}

// The kernel's log as read through /proc/kmsg is a regular file whose reads
// wait for the next message: the one such file at hand without a network
// or FUSE mount. Opened (by the superuser) with what is already there read
// out, so the next read waits; -1 where it cannot be read.
int OpenWaitingFile() {
  const int fd = open("/proc/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  char drain[4096];
  while (read(fd, drain, sizeof drain) > 0) {
  }
  const int status = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

// How often the ending question was asked, and on which asking it answers
// yes.
int g_asks = 0;
int g_yes_at = 0;
bool EndingAtTheChosenAsk() { return ++g_asks >= g_yes_at; }

TEST(PosixFileReadAt, AWaitingReadEndsOnlyOnceAnEndingSignalIsPending) {
  const int probe = OpenWaitingFile();
  if (probe < 0) {
    GTEST_SKIP() << "no file whose reads wait: /proc/kmsg cannot be read "
                    "(it needs the superuser)";
  }
  close(probe);
  // A signal every 20 ms interrupts the waiting read, as no handler
  // restarts calls; the first two times nothing is pending and the read
  // waits on, the third time the read ends. Exit 3: a message came into
  // the log and ended the read first. A read that never ends is killed by
  // RunInChild's guard, which fails the test.
  int status = 3;
  for (int attempt = 0; attempt < 3 && status == 3; ++attempt) {
    status = RunInChild([] {
               struct sigaction tick {};
               tick.sa_handler = [](int) {};
               sigaction(SIGALRM, &tick, nullptr);  // no SA_RESTART
               const struct itimerval every = {{0, 20'000}, {0, 20'000}};
               setitimer(ITIMER_REAL, &every, nullptr);
               g_yes_at = 3;
               PosixFile file(OpenWaitingFile(), EndingAtTheChosenAsk);
               char byte;
               const Result<int64_t> got = file.ReadAt(0, &byte, 1);
               if (got == 1) return 3;
               if (!got.Is(IoFault::kEndedBySignal)) return 1;
               return g_asks == 3 ? 0 : 2;
             }).exit_status;
  }
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace nicktool
