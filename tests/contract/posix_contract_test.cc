// SPDX-License-Identifier: MIT
// The file contract on the POSIX layer: a scratch directory on the real
// file system, another user taken by a child process that gives up the
// superuser's rights (the tests run as root in CI), a short write made by a
// file-size limit, a full disk by a tmpfs of a few pages.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "contract/directory_contract.h"
#include "contract/entry_contract.h"
#include "contract/file_contract.h"
#include "platform/posix/posix_directory.h"
#include "support/access_lists.h"
#include "support/fuse_server.h"
#include "support/spawn.h"
#include "support/subprocess.h"

namespace nicktool {
namespace {

// The user "nobody", who owns nothing here.
constexpr uid_t kNobody = 65534;

class PosixStage {
 public:
  static constexpr bool kNamesFoldCase = false;
  static constexpr bool kCopiesBetweenFiles = true;
  static constexpr bool kReplacedOpenFileKeepsBytes = true;
  static constexpr const char* kNoLinks = nullptr;
  static constexpr const char* kNoLostDirectory = nullptr;
  static constexpr const char* kNoShortWrites = nullptr;
  static constexpr const char* kNoLargeFiles = nullptr;
  static constexpr const char* kNoOtherUser = nullptr;
  static constexpr MountTable kMountTable = MountTable::kRead;
  static constexpr int64_t kNoSuchFile = ENOENT;
  static constexpr int64_t kRefusedOpen = EACCES;
  static constexpr int64_t kNoSpace = ENOSPC;

  // Searchable by the other user, writable by the owner alone.
  PosixStage() { chmod(dir_.path().c_str(), 0755); }
  PosixStage(const PosixStage&) = delete;
  PosixStage& operator=(const PosixStage&) = delete;
  // The small file systems go before the directory they are mounted in.
  ~PosixStage() {
    for (const std::string& point : small_mounts_) {
      umount2(point.c_str(), MNT_DETACH);
    }
  }

  void MakeFile(const std::string& name, const std::string& bytes) {
    WriteFileBytes(dir_.Join(name), bytes);
  }
  void MakeDirectory(const std::string& name) {
    ASSERT_EQ(mkdir(dir_.Join(name).c_str(), 0755), 0) << name;
  }
  void MakeLink(const std::string& name, const std::string& text) {
    ASSERT_EQ(symlink(text.c_str(), dir_.Join(name).c_str()), 0) << name;
  }
  std::string Bytes(const std::string& name) {
    return ReadFileBytes(dir_.Join(name));
  }
  std::set<std::string> Names(const std::string& sub) {
    return DirectoryEntries(sub.empty() ? dir_.path() : dir_.Join(sub));
  }
  std::unique_ptr<Directory> Open() {
    const int fd =
        open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixDirectory>(fd);
  }
  // A POSIX directory keeps no short names.
  std::string ShortNameOf(const std::string&) { return ""; }
  void LoseDirectory(const std::string& name) {
    ASSERT_EQ(rmdir(dir_.Join(name).c_str()), 0);
  }
  // Every write bit taken off (the superuser ignores them: AsOtherUser).
  const char* Protect(const std::string& name) {
    struct stat st {};
    if (stat(dir_.Join(name).c_str(), &st) != 0 ||
        chmod(dir_.Join(name).c_str(), st.st_mode & 0555) != 0) {
      return "chmod failed";
    }
    return nullptr;
  }
  // In a child that is nobody (where the tests run as the superuser) or the
  // tests' own user otherwise.
  int AsOtherUser(const std::function<int()>& body) {
    const bool as_root = geteuid() == 0;
    const int answer =
        RunInChild([&] {
          if (as_root && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            return 255;
          }
          return body();
        }).exit_status;
    EXPECT_NE(answer, 255) << "the privilege drop failed";
    return answer;
  }
  // No bits at all: the user AsOtherUser runs as is refused every open.
  const char* Forbid(const std::string& name) {
    return chmod(dir_.Join(name).c_str(), 0) == 0 ? nullptr : "chmod failed";
  }
  // A tmpfs of four pages at `name`, in a mount namespace of the test's
  // own.
  const char* MakeFullDisk(const std::string& name) {
    if (geteuid() != 0) return "needs the superuser to mount a small tmpfs";
    if (const char* why = UseOwnMountNamespace()) return why;
    const std::string point = dir_.Join(name);
    if (mkdir(point.c_str(), 0755) != 0) return "mkdir failed";
    if (mount("nicktool-full", point.c_str(), "tmpfs", 0, "size=16k") != 0) {
      return "a tmpfs cannot be mounted here";
    }
    small_mounts_.push_back(point);
    return nullptr;
  }
  const char* GiveAccessList(const std::string& name) {
    int status = 0;
    Shell("setfacl -m u:65534:r,g:65534:rw " + Quoted(dir_.Join(name)),
          &status);
    return status == 0 ? nullptr
                       : "this file system keeps no access lists (setfacl "
                         "refused)";
  }
  // Served by the test's own FUSE server, in a mount namespace of the
  // test's own.
  const char* MakeMount(const std::string& name, int64_t mounter) {
    if (geteuid() != 0) return "needs the superuser to mount";
    if (const char* why = UseOwnMountNamespace()) return why;
    if (mkdir(dir_.Join(name).c_str(), 0755) != 0) return "mkdir failed";
    std::unique_ptr<FuseServer> server = FuseServer::Mount(
        {.point = dir_.Join(name), .user = mounter, .group = mounter},
        &why_not_);
    if (!server) return why_not_.c_str();
    servers_.push_back(std::move(server));
    return nullptr;
  }
  // Under a file-size limit of 200 bytes, in a child (the limit and the
  // ignored signal last for the process), which fails with EFBIG.
  int64_t CutWrite(File& file, const std::string& data) {
    const int answer = RunInChild([&] {
                         signal(SIGXFSZ, SIG_IGN);
                         const struct rlimit limit = {200, 200};
                         if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 0;
                         const Status put = file.WriteAt(
                             0, data.data(), static_cast<int64_t>(data.size()));
                         if (put.ok() || put.error().code != EFBIG) return 255;
                         return static_cast<int>(put.error().offset);
                       }).exit_status;
    return answer == 255 ? -1 : answer;
  }

 private:
  TempDir dir_;
  // Unmounted before the directory is taken away.
  std::vector<std::unique_ptr<FuseServer>> servers_;
  std::vector<std::string> small_mounts_;
  std::string why_not_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, EntryContract, PosixStage);
INSTANTIATE_TYPED_TEST_SUITE_P(Posix, DirectoryContract, PosixStage);
INSTANTIATE_TYPED_TEST_SUITE_P(Posix, FileContract, PosixStage);

}  // namespace
}  // namespace nicktool
