// SPDX-License-Identifier: MIT
// Large pages on Linux: transparent huge pages asked for a range with
// madvise, which the kernel grants where it is set to "madvise" or "always".
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/large_pages.h"

namespace nicktool {

void AdviseLargePages(void* start, size_t bytes) {
  // madvise takes whole pages: the pages wholly inside the range.
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from =
      (reinterpret_cast<uintptr_t>(start) + page - 1) & ~(page - 1);
  const uintptr_t to =
      (reinterpret_cast<uintptr_t>(start) + bytes) & ~(page - 1);
  // A kernel without transparent huge pages answers EINVAL: the memory is
  // the same.
  if (to > from) {
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
}

}  // namespace nicktool
