// SPDX-License-Identifier: MIT
// Windows: a file moved aside for a replacement (WindowsDirectory::Rename),
// taken away with nothing of its records left.
#ifndef NICKTOOL_PLATFORM_WINDOWS_MOVED_ASIDE_H_
#define NICKTOOL_PLATFORM_WINDOWS_MOVED_ASIDE_H_

#include <string>

namespace nicktool {

// Takes away the file at `path`, moved aside for a replacement: its
// read-only attribute is cleared, and where this is its one name it is
// emptied, before its removal is tried, so that no copy of the records
// stays behind even where the removal fails. A file with another name
// (the user file itself, say) keeps its bytes and its attribute. True
// when the name was removed.
bool DiscardMovedAside(const std::wstring& path);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_MOVED_ASIDE_H_
