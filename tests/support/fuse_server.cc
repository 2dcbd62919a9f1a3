// SPDX-License-Identifier: MIT
// The test's FUSE server: requests read from /dev/fuse and answered in the
// layout of <linux/fuse.h>: INIT, GETATTR, LOOKUP, READLINK and the
// directory's OPENDIR, READDIR and RELEASEDIR; FORGET and INTERRUPT need no
// answer, and everything else is answered ENOSYS. The thread waits on the
// device and on a pipe of its own, so Close() can stop it before the device
// is closed (a read that is blocked keeps the device open).
#include "support/fuse_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace nicktool {

namespace {

// The root and the link, the file system's only nodes.
constexpr uint64_t kRootNode = FUSE_ROOT_ID;
constexpr uint64_t kLinkNode = 2;
constexpr const char* kLinkName = "USER.BBS";
// Room for the largest request the kernel may send after our INIT answer
// (a write of max_write bytes and its headers).
constexpr uint32_t kMaxWrite = 65536;
// 65536 + 65536 = 131072 bytes. The kernel refuses a read whose buffer could not hold a full write
// with its headers, and Serve() would end on that error.
constexpr size_t kBufferSize = kMaxWrite + 64 * 1024;

fuse_attr AttrOf(uint64_t node, const FuseMount& mount) {
  fuse_attr attr{};
  attr.ino = node;
  attr.uid = 0;
  attr.gid = 0;
  attr.blksize = 4096;
  if (node == kRootNode) {
    attr.uid = static_cast<uint32_t>(mount.root_owner);
    attr.mode = S_IFDIR | mount.root_mode;
    attr.nlink = 2;
  } else {
    attr.mode = S_IFLNK | 0777;
    attr.nlink = 1;
    attr.size = mount.link_target.size();
  }
  return attr;
}

// Appends one directory entry to `out` where it fits in `room` bytes.
bool AddDirent(std::string* out, size_t room, uint64_t ino, uint64_t next,
               std::string_view name, uint32_t type) {
  // Entries are padded to a multiple of 8 bytes. With the name offset of 24, "." needs 25 and
  // takes 32, and "USER.BBS" takes exactly 32.
  const size_t size = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + name.size());
  if (out->size() + size > room) return false;
  std::string record(size, '\0');
  fuse_dirent dirent{};
  dirent.ino = ino;
  // The kernel hands this value back as the offset of its next read, so it names the entry after
  // this one.
  dirent.off = next;
  dirent.namelen = static_cast<uint32_t>(name.size());
  dirent.type = type;
  std::memcpy(record.data(), &dirent, FUSE_NAME_OFFSET);
  std::memcpy(record.data() + FUSE_NAME_OFFSET, name.data(), name.size());
  *out += record;
  return true;
}

}  // namespace

std::unique_ptr<FuseServer> FuseServer::Mount(const FuseMount& mount,
                                              std::string* why_not) {
  const int device = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (device < 0) {
    *why_not = std::string("/dev/fuse cannot be opened: ") + strerror(errno);
    return nullptr;
  }
  // The kernel reads rootmode as octal: 40000 is the directory type, which AttrOf() must keep
  // reporting for the root. Without allow_other only the mounting user could reach the files.
  const std::string data =
      "fd=" + std::to_string(device) +
      ",rootmode=40000,user_id=" + std::to_string(mount.user) +
      ",group_id=" + std::to_string(mount.group) + ",allow_other";
  // The parameter `mount` hides the system call, hence the `::`. The call does not wait for the
  // INIT answer, so the serving thread may start after it.
  if (::mount("nicktool-test", mount.point.c_str(), "fuse",
              MS_NOSUID | MS_NODEV, data.c_str()) != 0) {
    *why_not = std::string("the FUSE mount is refused: ") + strerror(errno);
    close(device);
    return nullptr;
  }
  int wake[2];
  if (pipe2(wake, O_CLOEXEC) != 0) {
    *why_not = "pipe failed";
    close(device);
    umount2(mount.point.c_str(), MNT_DETACH);
    return nullptr;
  }
  return std::unique_ptr<FuseServer>(
      new FuseServer(mount, device, wake[0], wake[1]));
}

// The thread starts inside the initializer list and uses the other members at once, so `thread_`
// must be declared after all of them.
FuseServer::FuseServer(FuseMount mount, int device, int wake_read,
                       int wake_write)
    : mount_(std::move(mount)),
      device_(device),
      wake_read_(wake_read),
      wake_write_(wake_write),
      thread_([this] { Serve(); }) {}

// The serving thread polls the pipe, so its ends are closed only once Close() has joined it. The
// detaching unmount works even while something still uses the mount.
FuseServer::~FuseServer() {
  Close();
  umount2(mount_.point.c_str(), MNT_DETACH);
  close(wake_read_);
  close(wake_write_);
}

// May be called again, as the destructor does: a joined thread and a device of -1 are skipped.
// Closing the device ends the connection, which fails requests still waiting for an answer.
void FuseServer::Close() {
  if (thread_.joinable()) {
    const char stop = 's';
    (void)!write(wake_write_, &stop, 1);
    thread_.join();
  }
  if (device_ >= 0) {
    close(device_);
    device_ = -1;
  }
}

std::vector<uint32_t> FuseServer::Requests() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void FuseServer::Serve() {
  std::vector<char> buffer(kBufferSize);
  for (;;) {
    pollfd fds[2] = {{device_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the device, so a stop wins over requests still queued.
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
    const ssize_t got = read(device_, buffer.data(), buffer.size());
    if (got < 0) {
      // A request taken back before it was read, or none after all.
      if (errno == EINTR || errno == EAGAIN || errno == ENOENT) continue;
      return;  // ENODEV: unmounted
    }
    if (static_cast<size_t>(got) >= sizeof(fuse_in_header)) {
      Answer(buffer.data(), static_cast<size_t>(got));
    }
  }
}

// `error` is a positive error number, sent negated as the protocol wants; a failure carries the
// header alone. Header and body go in a single write because the kernel takes each write as one
// whole reply, whose `len` must match.
void FuseServer::Reply(uint64_t unique, int error, const void* body,
                       size_t size) {
  std::string reply(sizeof(fuse_out_header) + (error == 0 ? size : 0), '\0');
  fuse_out_header header{};
  header.len = static_cast<uint32_t>(reply.size());
  header.error = -error;
  header.unique = unique;
  std::memcpy(reply.data(), &header, sizeof header);
  if (error == 0 && size > 0) {
    std::memcpy(reply.data() + sizeof header, body, size);
  }
  // A request interrupted meanwhile takes no answer (ENOENT): nothing to do.
  (void)!write(device_, reply.data(), reply.size());
}

void FuseServer::Answer(const char* request, size_t size) {
  fuse_in_header in{};
  std::memcpy(&in, request, sizeof in);
  const char* arg = request + sizeof in;
  // The request's bytes after its header. A LOOKUP of "USER.BBS" has a length of 40 + 9 = 49,
  // which leaves 9: the name and its terminating null.
  const size_t arg_size = std::min<size_t>(size, in.len) - sizeof in;
  // Answered even where `answers` is false, since the kernel holds back other requests until INIT
  // is done. It is not recorded in `requests_`. The flags stay zero, so no optional feature is
  // taken up.
  if (in.opcode == FUSE_INIT) {
    fuse_init_in init{};
    std::memcpy(&init, arg, std::min(arg_size, sizeof init));
    fuse_init_out out{};
    out.major = FUSE_KERNEL_VERSION;
    out.minor = FUSE_KERNEL_MINOR_VERSION;
    out.max_readahead = init.max_readahead;
    out.max_background = 16;
    out.congestion_threshold = 12;
    out.max_write = kMaxWrite;
    out.time_gran = 1;
    Reply(in.unique, 0, &out, sizeof out);
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(in.opcode);
  }
  // No answer is ever wanted for these.
  if (in.opcode == FUSE_FORGET || in.opcode == FUSE_BATCH_FORGET ||
      in.opcode == FUSE_INTERRUPT) {
    return;
  }
  // The request is already recorded, but its caller stays blocked until it is interrupted or the
  // connection ends, as in Close().
  if (!mount_.answers) return;
  const size_t link_size = mount_.link_target.size();
  switch (in.opcode) {
    case FUSE_GETATTR: {
      if (in.nodeid != kRootNode && in.nodeid != kLinkNode) break;
      // The validity times stay zero here and in LOOKUP, so the kernel does not rely on cached
      // attributes and asks again.
      fuse_attr_out out{};
      out.attr = AttrOf(in.nodeid, mount_);
      Reply(in.unique, 0, &out, sizeof out);
      return;
    }
    case FUSE_LOOKUP: {
      const std::string_view name(arg, strnlen(arg, arg_size));
      if (in.nodeid != kRootNode || name != kLinkName) {
        Reply(in.unique, ENOENT, nullptr, 0);
        return;
      }
      fuse_entry_out out{};
      out.nodeid = kLinkNode;
      out.generation = 1;
      out.attr = AttrOf(kLinkNode, mount_);
      Reply(in.unique, 0, &out, sizeof out);
      return;
    }
    case FUSE_READLINK:
      if (in.nodeid != kLinkNode) break;
      Reply(in.unique, 0, mount_.link_target.data(), link_size);
      return;
    case FUSE_OPENDIR: {
      if (in.nodeid != kRootNode) break;
      fuse_open_out out{};
      out.fh = 1;
      Reply(in.unique, 0, &out, sizeof out);
      return;
    }
    case FUSE_READDIR: {
      fuse_read_in read_in{};
      std::memcpy(&read_in, arg, std::min(arg_size, sizeof read_in));
      const struct {
        uint64_t ino;
        const char* name;
        uint32_t type;
      } kEntries[] = {{kRootNode, ".", DT_DIR},
                      {kRootNode, "..", DT_DIR},
                      {kLinkNode, kLinkName, DT_LNK}};
      // The first read, at offset 0, can still return all three entries; the read that follows at
      // offset 3 fails instead of reporting the end. A listing thus breaks after its names were
      // seen.
      if (mount_.listing_fails && read_in.offset >= std::size(kEntries)) {
        Reply(in.unique, EIO, nullptr, 0);
        return;
      }
      std::string out;
      for (uint64_t at = read_in.offset; at < std::size(kEntries); ++at) {
        const auto& e = kEntries[at];
        // An entry that does not fit is left for the next read: with room for 64 bytes, "." and
        // ".." go out and the kernel continues at offset 2.
        if (!AddDirent(&out, read_in.size, e.ino, at + 1, e.name, e.type)) {
          break;
        }
      }
      // Empty from offset 3 on, which tells the kernel that the directory has ended.
      Reply(in.unique, 0, out.data(), out.size());
      return;
    }
    case FUSE_RELEASEDIR:
    case FUSE_DESTROY:
      Reply(in.unique, 0, nullptr, 0);
      return;
    default:
      break;
  }
  // Reached by unhandled opcodes and by handled ones asked of the wrong node, such as READLINK of
  // the root.
  Reply(in.unique, ENOSYS, nullptr, 0);
}

// Runs its steps once per process and repeats the first outcome afterwards, null meaning success.
// The new namespace belongs to the calling thread and to threads it starts later, so call this
// before starting threads that need the mount.
const char* UseOwnMountNamespace() {
  static const char* const why_not = []() -> const char* {
    if (unshare(CLONE_NEWNS) != 0) {
      return "no mount namespace of its own can be made here (unshare)";
    }
    // A new namespace keeps the sharing of the mounts it copies, so without this a test's mount
    // could spread to the namespace it came from.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return "the mounts cannot be made private (mount --make-rprivate)";
    }
    return nullptr;
  }();
  return why_not;
}

}  // namespace nicktool
