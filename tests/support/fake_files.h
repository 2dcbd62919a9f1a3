// SPDX-License-Identifier: MIT
// The handles of the in-memory system: a directory of the fake system, from
// which its files are opened.
#ifndef NICKTOOL_TESTS_SUPPORT_FAKE_FILES_H_
#define NICKTOOL_TESTS_SUPPORT_FAKE_FILES_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/system.h"
#include "support/fake_system.h"

namespace nicktool {

// The stored name of `name` in the directory stored as `dir` ("" for the
// current directory, "/" for the root), "." and ".." read from `dir`.
std::string JoinStoredName(const std::string& dir, std::string_view name);

// Moves the stored name `source` of the directory stored as `dir` over
// `target`, the stored name `to` found there (or would be made): whatever
// `target` named goes, and the entry moved takes `to` as spelled. One name
// change of the directory, written through on a Windows fake.
void MoveStoredName(FakeSystem& system, const std::string& dir,
                    const std::string& source, const std::string& target,
                    std::string_view to);

// A rename of a Windows fake over `to`, a file that is open, as the Windows
// layer makes it (fake_windows.cc): `to` moved aside to its moved-aside
// name, `from` moved to `to`, and the file aside emptied (where that is its
// one name) and removed, each a step of its own; where the second move
// fails, `to` is moved back. Fails where either move does, the name aside
// being taken among the reasons.
Status RenameOverOpenFile(FakeSystem& system, const std::string& dir,
                          std::string_view from, std::string_view to);

// The directory stored as `path` ("" for the current directory, "/" for
// the root) of `system`.
std::unique_ptr<Directory> MakeFakeDirectory(FakeSystem& system,
                                             std::string path);

// A handle of the stored directory entry `id` (found by its identity
// wherever it is renamed to), or of the implied directory `path` when `id`
// is 0.
std::unique_ptr<Directory> MakeFakeDirectoryHandle(FakeSystem& system,
                                                   std::string path,
                                                   uint64_t id);

// An open handle of the file `id`, first opened under the stored name
// `name`; writes through it are kept in `writes` where `records`.
std::unique_ptr<File> MakeFakeFileHandle(FakeSystem& system, std::string name,
                                         uint64_t id, OpenMode mode,
                                         bool records);

// True where `file` cannot be opened in `mode` by the running user of
// `system`: it is read-only and written to, or it is private (no bits for
// its group or others) to another user and the running user is not the
// superuser.
bool FakeOpenRefused(const FakeSystem& system, const FakeSystem::FakeFile& file,
                     OpenMode mode);

// The entry stored at `full` now, held as an Entry (fake_entry.cc): its
// kind, link text and identity kept as they were at the open. Null when
// there is none.
std::unique_ptr<Entry> MakeFakeEntry(FakeSystem& system,
                                     const std::string& full);

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_FAKE_FILES_H_
