// SPDX-License-Identifier: MIT
// A library the tests preload into the real program (LD_PRELOAD) for a file
// system whose syncs fail: fsync of a directory and every syncfs answer EIO,
// as after a write-back error; fsync of any other file goes to the C
// library. Nothing else is changed.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

extern "C" {

int fsync(int fd) {
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EIO;
    return -1;
  }
  using Fsync = int (*)(int);
  static const auto next = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return next(fd);
}

int syncfs(int /*fd*/) {
  errno = EIO;
  return -1;
}

}  // extern "C"
