// SPDX-License-Identifier: MIT
// Whole-program tests on the in-memory system in its Windows mode, of what
// Wine cannot show: a short name typed where the directory cannot be
// listed, whose backup name is another file's short name, and device names
// that are never looked up, not even through a link.
#include "platform/windows_names.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/run.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr const char* kUserFile = "/LONGDIRECTORYNAME/LONGUSERFILE.BBS";
constexpr const char* kArchive =
    "/LONGDIRECTORYNAME/LONGTERM-ARCHIVE-18182.BAK";

// A directory holding the user file and an archive whose short names
// differ only in their extension, as Windows may make them.
void StageLongNames(FakeSystem& system) {
  system.windows = true;
  system.files["/LONGDIRECTORYNAME"] = FakeSystem::DirectoryOf();
  system.files["/LONGDIRECTORYNAME"].short_name = "LONG~DA2";
  system.AddFile(kUserFile, SampleUserFile());
  system.files[kUserFile].short_name = "LONG~VGU.BBS";
  system.AddFile(kArchive, "the archive");
  system.files[kArchive].short_name = "LONG~VGU.BAK";
}

TEST(ShortNameTest, TheBackupNeverReplacesAnotherFileThatAShortNameFinds) {
  const struct {
    const char* what;
    std::function<void(FakeSystem&)> stage;
    const char* backup;  // where the copy is; nullptr for none
  } kCases[] = {
      // Listed: the short name finds the long one, the backup is named
      // from it.
      {"listed", [](FakeSystem&) {}, "/LONGDIRECTORYNAME/LONGUSERFILE.BAK"},
      // Not listed: the name stays as typed, and its backup name opens the
      // archive, which the directory lists by another name.
      {"not listed",
       [](FakeSystem& s) { s.Refuse(OpKind::kNames, "/LONGDIRECTORYNAME"); },
       nullptr},
      {"not listed, no new file there",
       [](FakeSystem& s) {
         s.Refuse(OpKind::kNames, "/LONGDIRECTORYNAME");
         s.Refuse(OpKind::kCreate);
       },
       nullptr},
      // With no archive the short spelling's backup name is a new file.
      {"not listed, no archive",
       [](FakeSystem& s) {
         s.Refuse(OpKind::kNames, "/LONGDIRECTORYNAME");
         s.files.erase(kArchive);
       },
       "/LONGDIRECTORYNAME/LONG~VGU.BAK"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FakeSystem system;
    StageLongNames(system);
    c.stage(system);
    const bool archived = system.files.count(kArchive) != 0;
    system.command_line = "C:\\LONG~DA2\\LONG~VGU.BBS -CS";
    RunProgram(system);
    EXPECT_NE(system.output.find("cleared 1 aliases."), std::string::npos)
        << system.output;
    if (archived) {
      EXPECT_EQ(system.files.at(kArchive).data, "the archive");
    }
    std::vector<std::string> keep = {"/LONGDIRECTORYNAME", kUserFile, kArchive};
    if (c.backup != nullptr) {
      keep.push_back(c.backup);
      ASSERT_EQ(system.files.count(c.backup), 1u);
      EXPECT_EQ(system.files.at(c.backup).data, SampleUserFile());
    }
    EXPECT_EQ(system.OtherFiles(keep), std::vector<std::string>{});
  }
}

TEST(DeviceNameTest, ADeviceNameIsNeverLookedUpNorOpened) {
  const char* const kTyped[] = {
      "BBS\\COM1 -L",           "BBS\\Com1.txt -SW", "BBS\\nul.bbs -CS",
      "BBS\\con\\USER.BBS -SW", "BBS\\LPT9. -L",     "//?/C:/BBS/AUX.BBS -SW",
      "BBS\\LINK.BBS -SW",  // a link to AUX
  };
  for (const char* typed : kTyped) {
    SCOPED_TRACE(typed);
    FakeSystem system;
    system.windows = true;
    system.files["BBS/COM1"] = FakeSystem::SpecialOf();
    system.files["BBS/LPT9"] = FakeSystem::SpecialOf();
    system.files["BBS/AUX"] = FakeSystem::SpecialOf();
    system.AddFile("BBS/COM1.TXT", SampleUserFile());
    system.AddFile("BBS/NUL.BBS", SampleUserFile());
    system.AddFile("BBS/CON/USER.BBS", SampleUserFile());
    system.AddFile("/BBS/AUX.BBS", SampleUserFile());
    system.files["BBS/LINK.BBS"] = FakeSystem::LinkTo("BBS/AUX");
    const std::map<std::string, FakeSystem::FakeFile> before = system.files;
    system.command_line = typed;
    RunProgram(system);
    // A device as the last name is one the program's rule refuses; as a
    // directory on the way, there is no such file.
    const bool last = std::string(typed).find("\\con\\") == std::string::npos;
    EXPECT_NE(system.output.find(last ? " not used: it is a device, pipe or "
                                        "socket."
                                      : " not found."),
              std::string::npos)
        << system.output;
    EXPECT_EQ(system.special_opens, 0);
    for (const Op& op : system.log) {
      const std::string last = op.name.substr(op.name.rfind('/') + 1);
      EXPECT_FALSE(IsWindowsDeviceName(last)) << op.Text();
    }
    for (const auto& [name, file] : before) {
      EXPECT_EQ(system.files.at(name).data, file.data) << name;
    }
  }
}

}  // namespace
}  // namespace nicktool
