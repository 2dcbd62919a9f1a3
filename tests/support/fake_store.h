// SPDX-License-Identifier: MIT
// The stored entries of the in-memory file system (fake_file_system.h):
// files, directories, links and special entries held by name, with owners,
// modes, access lists and identities, the names of one file being its hard
// links; the stage a test sets, and the bookkeeping by identity that the
// fake's handles read and write through.
#ifndef NICKTOOL_TESTS_SUPPORT_FAKE_STORE_H_
#define NICKTOOL_TESTS_SUPPORT_FAKE_STORE_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory.h"

namespace nicktool {

class FakeStore {
 public:
  // The running user, and the owner of every entry not given another.
  static constexpr int64_t kUser = 1000;
  static constexpr int64_t kGroup = 1000;

  // One name: a regular file, a directory or a symbolic link. Names that
  // share an `id` are hard links of one file: a write through a handle
  // changes every entry of that id. A directory that holds entries need
  // not be stored; it then has the defaults below.
  struct FakeFile {
    std::string data;
    bool directory = false;
    bool read_only = false;  // opens for writing are refused
    unsigned mode = 0640;
    int64_t owner = kUser;
    int64_t group = kGroup;
    // For a directory: others may add and remove its entries.
    bool others_may_write = false;
    // Not empty: a symbolic link to this stored name.
    std::string link;
    // Its access list; empty for none.
    std::string access_list;
    // The file's identity; 0 is given a fresh one when first seen.
    uint64_t id = 0;
    // A device, a pipe or a socket: never to be opened (each open is
    // counted in `special_opens`).
    bool special = false;
    // The file system it lies on (another one: a mount; a FUSE one where
    // `fuse_mounts` names it).
    uint64_t volume = 1;
    // Its short (8.3) name, by which a Windows fake (`windows`) also finds
    // it in its directory; empty for none.
    std::string short_name;
  };

  FakeStore() = default;
  FakeStore(const FakeStore&) = delete;
  FakeStore& operator=(const FakeStore&) = delete;

  std::map<std::string, FakeFile> files;

  // A directory entry of `owner`, which others may write to or not.
  static FakeFile DirectoryOf(int64_t owner = kUser,
                              bool others_may_write = false);
  // A directory, and a regular file holding `data`, of `owner` and `group`
  // with the permission bits `mode`.
  static FakeFile OwnedDirectory(int64_t owner, int64_t group, unsigned mode);
  static FakeFile OwnedFile(int64_t owner, int64_t group, unsigned mode,
                            std::string data);
  // A symbolic link of `owner` to the stored name `target`.
  static FakeFile LinkTo(std::string target, int64_t owner = kUser);
  // A device node (or a pipe) of `owner`.
  static FakeFile SpecialOf(int64_t owner = 0);

  // Adds a regular file.
  void AddFile(const std::string& name, std::string data);
  // Exchanges the stored names `a` and `b`, with everything stored below
  // them, in one step (as renameat2 with RENAME_EXCHANGE); either may be
  // missing.
  void Exchange(const std::string& a, const std::string& b);
  // Puts a new file (a new identity) at `name`, as a board that writes a
  // new file and renames it over the old one does.
  void ReplaceFile(const std::string& name, std::string data);
  // The names that are neither `keep` nor a directory: files a run left.
  std::vector<std::string> OtherFiles(
      const std::vector<std::string>& keep) const;

  // --- By name and identity, for the fake's handles ---
  // The entry stored at `name`, or, for a name under which entries are
  // stored, a directory; null when there is none.
  const FakeFile* Entry(const std::string& name);
  // `name` with its links followed (at most a few, as a system does);
  // empty when a link leads nowhere.
  std::string Resolve(const std::string& name);
  // The stored name of the directory entry `id` now; empty when none.
  std::string DirectoryNamed(uint64_t id) const;
  // The identity of the entry at `name`, given one when it has none.
  uint64_t IdOf(const std::string& name);
  // Gives every regular file its identity; identities given from then on
  // are new ones, whatever the stage gave.
  void IdentifyFiles();
  // The data of the file `id`, wherever it is stored (a file whose last
  // name was replaced lives on while handles hold it).
  std::string* DataOf(uint64_t id);
  // Sets the data of every name of the file `id`.
  void SetData(uint64_t id, const std::string& data);
  // Puts `bytes` at `offset` in the data of every name of the file `id`, as
  // SetData of its data so changed would, without copying the rest of it.
  void PutData(uint64_t id, int64_t offset, std::string_view bytes);
  // Every stored entry of the file `id`.
  std::vector<FakeFile*> EntriesOf(uint64_t id);
  // Keeps the data of a file that loses its last name.
  void Orphan(const std::string& name);

 private:
  uint64_t next_id_ = 1;
  std::map<uint64_t, FakeFile> orphans_;
};

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_FAKE_STORE_H_
