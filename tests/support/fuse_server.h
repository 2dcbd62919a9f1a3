// SPDX-License-Identifier: MIT
// A FUSE file system the test serves itself on /dev/fuse, in the kernel's
// own protocol (no library): a root directory that claims to be root's,
// mode 0755 (or another owner and mode), holding one symbolic link USER.BBS
// to a path outside; every request it receives is counted, and it can be
// made to answer nothing after INIT, as a server that hangs, or to fail the
// reading of its names after it has listed them all once.
#ifndef NICKTOOL_TESTS_SUPPORT_FUSE_SERVER_H_
#define NICKTOOL_TESTS_SUPPORT_FUSE_SERVER_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nicktool {

// How the file system is mounted and answers.
struct FuseMount {
  std::string point = {};  // an existing directory, mounted over
  // The mounter the kernel records (user_id=, group_id=): the user a
  // mount made with fusermount would belong to.
  int64_t user = 0;
  int64_t group = 0;
  std::string link_target = {};  // the text of the link USER.BBS in its root
  // False: every request after INIT is read and left without an answer,
  // so whoever made it waits, uninterruptibly, until Close().
  bool answers = true;
  // The owner and permission bits its root claims.
  int64_t root_owner = 0;
  uint32_t root_mode = 0755;
  // True: a read of the root's names that comes after its last entry fails
  // (EIO) instead of ending the listing, so a reader gets every name and
  // then an error, as from a directory read cut short.
  bool listing_fails = false;
};

class FuseServer final {
 public:
  // Mounts the file system (mount(2), type "fuse", with allow_other) and
  // starts serving it on a thread of its own. Null, with `*why_not` saying
  // why, where /dev/fuse cannot be opened or the mount is refused (a
  // container without the right).
  static std::unique_ptr<FuseServer> Mount(const FuseMount& mount,
                                           std::string* why_not);
  FuseServer(const FuseServer&) = delete;
  FuseServer& operator=(const FuseServer&) = delete;
  // Close(), then the mount is detached.
  ~FuseServer();

  // Stops serving and closes /dev/fuse: the kernel then ends every request
  // still waiting (with ENOTCONN), and every later one fails at once.
  void Close();

  // The operation codes (FUSE_LOOKUP, ...) of the requests received after
  // INIT, in order.
  std::vector<uint32_t> Requests() const;

 private:
  FuseServer(FuseMount mount, int device, int wake_read, int wake_write);
  void Serve();
  // Answers one request of `size` bytes in `request`.
  void Answer(const char* request, size_t size);
  void Reply(uint64_t unique, int error, const void* body, size_t size);

  const FuseMount mount_;
  int device_;
  int wake_read_;
  int wake_write_;
  mutable std::mutex mutex_;
  std::vector<uint32_t> requests_;
  std::thread thread_;
};

// Puts this process in a mount namespace of its own, whose mounts reach no
// other (private propagation), so that no other process on the machine
// sees or walks into a test's mounts, and they go when the process ends.
// Null where it did, else why it could not.
const char* UseOwnMountNamespace();

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_FUSE_SERVER_H_
