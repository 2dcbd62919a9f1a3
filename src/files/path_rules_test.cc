// SPDX-License-Identifier: MIT
// The path rules shared by every system and by the fake.
#include "files/path_rules.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/command_path.h"

namespace nicktool {
namespace {

TEST(PathNames, SplitsTheTypedPathAsTheWalkTakesItOnEitherSeparator) {
  // What the walk takes name by name, and what the backup's last name is.
  const struct {
    const char* typed;
    std::vector<std::string> names;
  } cases[] = {
      {"", {}},
      {"USER.BBS", {"USER.BBS"}},
      {"C:\\BBS\\USER.BBS ", {"C:", "BBS", "USER.BBS"}},
      {"C:/BBS/USER.BBS", {"C:", "BBS", "USER.BBS"}},
      {"\\BBS\\\\USER.BBS", {"BBS", "USER.BBS"}},  // doubled: one
      {"//server/share/U", {"server", "share", "U"}},
      {"MY BBS/U.BBS  ", {"MY BBS", "U.BBS"}},  // inner blanks stay
      {"SUB/..\\.\\U", {"SUB", "..", ".", "U"}},
      // A final separator leaves "." to take, which only a directory passes.
      {"SUB\\", {"SUB", "."}},
      {"SUB//", {"SUB", "."}},
      {"/", {"."}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathNames(MakeCommandPath(c.typed).system), c.names)
        << '"' << c.typed << '"';
  }
}

// A directory that finds names ignoring letter case, as Windows does, and
// lists them spelled as they are, with the short names given; or that
// cannot be listed.
class CaseBlindDirectory final : public Directory {
 public:
  CaseBlindDirectory(std::vector<std::string> names, bool listable,
                     std::map<std::string, std::string> short_names = {})
      : names_(std::move(names)),
        listable_(listable),
        short_names_(std::move(short_names)) {}
  Result<std::vector<std::string>> ReadNames() override {
    if (!listable_) return Unlistable();
    return names_;
  }
  Result<std::vector<ListedName>> ReadListedNames() override {
    if (!listable_) return Unlistable();
    std::vector<ListedName> names;
    for (const std::string& name : names_) {
      const auto it = short_names_.find(name);
      names.push_back({name, it == short_names_.end() ? "" : it->second});
    }
    return names;
  }
  EntryInfo Lookup(std::string_view name, Follow /*follow*/) override {
    EntryInfo info;
    for (const std::string& held : names_) {
      if (EqualIgnoringCase(held, name)) info.kind = EntryKind::kRegular;
    }
    return info;
  }
  EntryInfo Info() override { return {}; }
  MountFacts Mount() override { return {}; }
  Result<std::unique_ptr<Directory>> OpenDirectory(std::string_view) override {
    return Refused();
  }
  Result<std::unique_ptr<File>> OpenFile(std::string_view, OpenMode) override {
    return Refused();
  }
  Result<std::unique_ptr<File>> CreateNew(std::string_view) override {
    return Refused();
  }
  Result<std::unique_ptr<Entry>> OpenEntry(std::string_view) override {
    return Refused();
  }
  Result<std::unique_ptr<File>> OpenFileByName(std::string_view,
                                               OpenMode) override {
    return Refused();
  }
  Status Rename(std::string_view, std::string_view) override {
    return Refused();
  }
  Status Remove(std::string_view) override { return Refused(); }
  Status Sync() override { return Refused(); }

 private:
  // It opens and changes nothing, and may not be listed.
  static IoError Refused() {
    return IoError{.op = IoOp::kOpen, .code = EACCES};
  }
  static IoError Unlistable() {
    return IoError{.op = IoOp::kListNames, .code = EACCES};
  }

  std::vector<std::string> names_;
  bool listable_;
  std::map<std::string, std::string> short_names_;
};

TEST(MatchName, TheNameIsSpelledAsTheDirectoryHoldsIt) {
  const struct {
    std::vector<std::string> names;
    bool listable;
    bool shared;  // others may change the directory's names
    const char* typed;
    std::optional<std::string> found;
  } kCases[] = {
      {{"USER.BBS"}, true, false, "user.bbs", "USER.BBS"},
      {{"USER.BBS", "user.bak"}, true, false, "USER.BAK", "user.bak"},
      {{"user.bbs", "USER.BBS"}, true, false, "user.bbs", "user.bbs"},
      {{"user.bbs", "USER.BBS"}, true, false, "User.Bbs", std::nullopt},
      // No entry matches, or none can be listed: the name as typed, which
      // the open then finds or not.
      {{"USER.BBS"}, true, false, "OTHER.BBS", "OTHER.BBS"},
      {{"USER.BBS"}, false, false, "user.bbs", "user.bbs"},
      {{"USER.BBS"}, true, false, "..", ".."},
      {{"USER.BBS"}, true, false, "", std::nullopt},
      // Where others may change the names, only one listed match counts:
      // the spelling as typed no longer wins over a twin.
      {{"USER.BBS"}, true, true, "user.bbs", "USER.BBS"},
      {{"user.bbs", "USER.BBS"}, true, true, "USER.BBS", std::nullopt},
      {{"USER.BBS"}, true, true, "OTHER.BBS", std::nullopt},
      {{"USER.BBS"}, false, true, "USER.BBS", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    CaseBlindDirectory directory(c.names, c.listable);
    EXPECT_EQ(MatchName(directory, c.typed, c.shared), c.found);
  }
}

TEST(MatchName, AShortNameFindsTheLongNameButNeverTheBackupsName) {
  // Two long names whose short names differ only in their extension, as
  // Windows may make them.
  const std::vector<std::string> names = {"LONGUSERFILE.BBS",
                                          "LONGTERM-ARCHIVE-18182.BAK"};
  const std::map<std::string, std::string> short_names = {
      {"LONGUSERFILE.BBS", "LONG~VGU.BBS"},
      {"LONGTERM-ARCHIVE-18182.BAK", "LONG~VGU.BAK"}};
  const struct {
    const char* typed;
    bool shared;
    std::optional<std::string> found;
  } kCases[] = {
      {"LONG~VGU.BBS", false, "LONGUSERFILE.BBS"},
      {"long~vgu.bbs", false, "LONGUSERFILE.BBS"},
      {"LONG~VGU.BBS", true, "LONGUSERFILE.BBS"},
      {"longuserfile.bbs", false, "LONGUSERFILE.BBS"},
      {"LONG~VGU.BAK", false, "LONGTERM-ARCHIVE-18182.BAK"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    CaseBlindDirectory directory(names, true, short_names);
    EXPECT_EQ(MatchName(directory, c.typed, c.shared), c.found);
  }
  // The backup's name is matched by long names only: a short name stays
  // as it is, for the entry it opens to be judged by its own name.
  CaseBlindDirectory directory(names, true, short_names);
  EXPECT_EQ(NameToUse(directory, "LONG~VGU.BAK", -1), "LONG~VGU.BAK");
  EXPECT_EQ(NameToUse(directory, "longterm-archive-18182.bak", -1),
            "LONGTERM-ARCHIVE-18182.BAK");
}

}  // namespace
}  // namespace nicktool
