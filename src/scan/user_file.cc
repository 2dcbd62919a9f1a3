// SPDX-License-Identifier: MIT
// The walk to the user file through directory handles, the ownership rule
// for the writing options, and the check that the file is still the one
// its name refers to.
#include "scan/user_file.h"

#include <vector>

#include "platform/path_rules.h"

namespace nicktool {

namespace {

// An entry the walk passed through, for the ownership rule.
struct Passed {
  int64_t owner;
  bool in_shared_directory;  // its directory may be written by others
};

// Whether `owner` may have made an entry in a directory others can write.
bool TrustedOwner(int64_t owner, int64_t running_user, int64_t file_owner) {
  return owner == 0 || owner == running_user || owner == file_owner;
}

}  // namespace

std::optional<FoundFile> FindUserFile(System& system, std::string_view typed,
                                      FileUse use) {
  const std::string path = NormalizeTypedPath(typed);
  if (path.empty() || path.back() == '/') return std::nullopt;
  std::string_view rest;
  std::unique_ptr<Directory> directory = system.OpenStart(path, &rest);
  if (!directory) return std::nullopt;

  std::vector<std::string_view> names;
  while (!rest.empty()) {
    const size_t cut = rest.find('/');
    const std::string_view name = rest.substr(0, cut);
    if (!name.empty()) names.push_back(name);  // a doubled separator
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  if (names.empty()) return std::nullopt;

  const bool editing = use == FileUse::kEditing;
  std::vector<Passed> passed;
  std::string found;
  for (size_t i = 0; i < names.size(); ++i) {
    std::optional<std::string> name =
        MatchName(*directory, system.SpelledAsOpened(names[i]));
    if (!name) return std::nullopt;
    if (editing) {
      passed.push_back(
          {directory->Lookup(*name, Follow::kNoFollow).owner,
           directory->Info().others_may_write});
    }
    if (i + 1 == names.size()) {
      found = std::move(*name);
      break;
    }
    directory = directory->OpenDirectory(*name);
    if (!directory) return std::nullopt;
  }

  std::unique_ptr<File> file;
  if (editing) file = directory->OpenFile(found, OpenMode::kReadWrite);
  if (!file) file = directory->OpenFile(found, OpenMode::kReadOnly);
  if (!file) return std::nullopt;

  if (editing) {
    const int64_t running_user = system.CurrentUser();
    const int64_t file_owner = file->Info().owner;
    for (const Passed& entry : passed) {
      if (entry.in_shared_directory &&
          !TrustedOwner(entry.owner, running_user, file_owner)) {
        return std::nullopt;
      }
    }
  }
  return FoundFile{std::move(directory), std::move(found), std::move(file)};
}

bool StillNamed(FoundFile& found) {
  const EntryInfo named = found.directory->Lookup(found.name, Follow::kFollow);
  const EntryInfo held = found.file->Info();
  return named.kind != EntryKind::kMissing && held.kind != EntryKind::kMissing &&
         named.id == held.id;
}

}  // namespace nicktool
