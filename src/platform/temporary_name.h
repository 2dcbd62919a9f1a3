// SPDX-License-Identifier: MIT
// The fixed names of the files a backup passes through beside it, the same
// on every system: one for the copy while it is made, and one for the older
// backup while it is moved aside (Windows).
#ifndef NICKTOOL_PLATFORM_TEMPORARY_NAME_H_
#define NICKTOOL_PLATFORM_TEMPORARY_NAME_H_

#include <string>
#include <string_view>

namespace nicktool {

// The name the copy for the backup `backup` (a name in its directory, such
// as "USER.BAK") is made under until it takes the backup's name:
// ".nicktool-", `backup` with a to z made A to Z, then ".tmp"
// (".nicktool-USER.BAK.tmp"). Every run whose backup has that name, in any
// letter case, meets the same name there. Pure; never fails.
std::string TemporaryNameOf(std::string_view backup);

// The name an older file at `backup` is moved to for the moment its name
// is being replaced, where the system replaces no file that is open:
// ".nicktool-", `backup` upper-cased as above, then ".old". Pure.
std::string MovedAsideNameOf(std::string_view backup);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_TEMPORARY_NAME_H_
