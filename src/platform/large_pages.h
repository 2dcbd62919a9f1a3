// SPDX-License-Identifier: MIT
// Memory for a large table that fills page by page, backed where the system
// allows by large pages, so that filling it costs the processor a fault for
// each large page rather than for each small one.
#ifndef NICKTOOL_PLATFORM_LARGE_PAGES_H_
#define NICKTOOL_PLATFORM_LARGE_PAGES_H_

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace nicktool {

// The size of a large page the table is aligned to (2 MiB, the x86-64 and
// ARM64 large page; where pages are other or none, only an alignment).
inline constexpr size_t kLargePageBytes = size_t{1} << 21;

// Asks the system to back [start, start + bytes) with large pages as it is
// touched. Advice only: where the system has no such pages, or declines, the
// memory is the same, only each small page is made resident on its own.
void AdviseLargePages(void* start, size_t bytes);

// Frees what NewLargePageArray gave.
struct LargePageDelete {
  template <typename T>
  void operator()(T* p) const {
    ::operator delete[](p, std::align_val_t{kLargePageBytes});
  }
};
template <typename T>
using LargePageArray = std::unique_ptr<T[], LargePageDelete>;

// `count` uninitialised elements of the trivial type T, aligned to a large
// page and advised as above; no page is touched here. Throws std::bad_alloc
// when memory runs out.
template <typename T>
LargePageArray<T> NewLargePageArray(size_t count) {
  static_assert(std::is_trivial_v<T>);
  void* memory =
      ::operator new[](count * sizeof(T), std::align_val_t{kLargePageBytes});
  AdviseLargePages(memory, count * sizeof(T));
  return LargePageArray<T>(static_cast<T*>(memory));
}

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_LARGE_PAGES_H_
