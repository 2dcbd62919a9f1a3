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

// --- Reach: who else could come to the user file the way the walk did ---

// A directory the walk searched on its way to the user file.
struct Searched {
  int64_t group;
  uint32_t mode;
};

// Others reach the file where every directory searched grants others
// search; its group where each grants others search or is of the file's
// group and grants that group search. A link on the way is followed by the
// system here, so the directories on its target's way are not seen: then
// neither reaches it, the safe answer.
Reach ReachOf(const std::vector<Searched>& searched, bool through_link,
              int64_t file_group) {
  if (through_link) return {};
  Reach reach{true, true};
  for (const Searched& d : searched) {
    const bool others = (d.mode & 0001) != 0;
    reach.others = reach.others && others;
    reach.group = reach.group &&
                  (others || (d.group == file_group && (d.mode & 0010) != 0));
  }
  return reach;
}
// --- end of reach ---

// Whether `owner` may have made an entry in a directory others can write.
bool TrustedOwner(int64_t owner, int64_t running_user, int64_t file_owner) {
  return owner == 0 || owner == running_user || owner == file_owner;
}

// Whether `name` in `directory` is still the entry `before` (the same
// file, or the same link) and what it names is `opened`.
bool StillTheEntry(Directory& directory, const std::string& name,
                   const EntryInfo& before, const EntryInfo& opened) {
  const EntryInfo now = directory.Lookup(name, Follow::kNoFollow);
  const EntryInfo target = directory.Lookup(name, Follow::kFollow);
  return before.kind != EntryKind::kMissing && now.kind == before.kind &&
         now.id == before.id && opened.kind != EntryKind::kMissing &&
         target.id == opened.id;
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
  std::vector<Searched> searched;  // for the reach
  bool through_link = false;       // for the reach
  std::string found;
  EntryInfo entry;  // the last name's entry, as looked at before the open
  for (size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    std::optional<std::string> name = MatchName(
        *directory,
        system.SpelledAsOpened(names[i],
                               last ? NamePlace::kLast : NamePlace::kOnTheWay));
    if (!name) return std::nullopt;
    // For the writing options, the entry is looked at before it is opened
    // and again after, and what was opened must be what it names then: so
    // an entry swapped in between (by whoever may write its directory)
    // cannot pass the ownership rule in another's place.
    if (editing) {
      entry = directory->Lookup(*name, Follow::kNoFollow);
      const EntryInfo here = directory->Info();
      passed.push_back({entry.owner, here.others_may_write});
      searched.push_back({here.group, here.mode});
      through_link = through_link || entry.kind == EntryKind::kSymlink;
    }
    if (last) {
      found = std::move(*name);
      break;
    }
    std::unique_ptr<Directory> next = directory->OpenDirectory(*name);
    if (!next) return std::nullopt;
    if (editing && !StillTheEntry(*directory, *name, entry, next->Info())) {
      return std::nullopt;
    }
    directory = std::move(next);
  }

  std::unique_ptr<File> file;
  if (editing) file = directory->OpenFile(found, OpenMode::kReadWrite);
  if (!file) file = directory->OpenFile(found, OpenMode::kReadOnly);
  if (!file) return std::nullopt;

  Reach reach;
  if (editing) {
    const EntryInfo held = file->Info();
    reach = ReachOf(searched, through_link, held.group);
    if (!StillTheEntry(*directory, found, entry, held)) return std::nullopt;
    const int64_t running_user = system.CurrentUser();
    for (const Passed& on_the_way : passed) {
      if (on_the_way.in_shared_directory &&
          !TrustedOwner(on_the_way.owner, running_user, held.owner)) {
        return std::nullopt;
      }
    }
  }
  return FoundFile{std::move(directory), std::move(found), std::move(file),
                   reach};
}

bool StillNamed(FoundFile& found) {
  const EntryInfo named = found.directory->Lookup(found.name, Follow::kFollow);
  const EntryInfo held = found.file->Info();
  return named.kind != EntryKind::kMissing && held.kind != EntryKind::kMissing &&
         named.id == held.id;
}

}  // namespace nicktool
