// SPDX-License-Identifier: MIT
// The names a look keeps: their room.
#include "scan/name_keys.h"

#include <algorithm>

namespace nicktool {

NameKeys::NameKeys(int64_t capacity, int64_t runs)
    : keys_(NewLargePageArray<uint32_t>(
          static_cast<size_t>(std::max<int64_t>(capacity, 1)))),
      runs_(std::make_unique_for_overwrite<Run[]>(
          static_cast<size_t>(std::max<int64_t>(runs, 1)))),
      capacity_(std::max<int64_t>(capacity, 0)),
      run_room_(std::max<int64_t>(runs, 0)) {}

}  // namespace nicktool
