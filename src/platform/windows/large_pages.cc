// SPDX-License-Identifier: MIT
// Large pages on Windows: none. Windows gives them only to a program whose
// user holds the right to lock pages in memory, and only as memory taken
// whole at once, which a table that fills page by page does not want.
#include "platform/large_pages.h"

namespace nicktool {

void AdviseLargePages(void*, size_t) {}

}  // namespace nicktool
