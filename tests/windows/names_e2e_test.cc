// SPDX-License-Identifier: MIT
// nicktool.exe and Windows names on real files: a short (8.3) name typed
// finds its long name, and the backup is named from that; a backup name
// that is another file's short name replaces nothing; a "\\?\" path keeps
// every name as typed; elsewhere a directory loses one trailing dot; device
// names and "\\.\" paths are not found.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/windows/text_codec.h"
#include "platform/windows/windows_api.h"
#include "support/subprocess.h"
#include "windows/e2e_support.h"

namespace nicktool {
namespace {

// The short name the volume keeps beside the file or directory `path`
// (Wine makes one for every long name); empty for none.
std::string ShortNameOf(const std::string& path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(Cp437ToWide(path).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return "";
  FindClose(search);
  return WideToCp437(found.cAlternateFileName);
}

// `name` less its extension.
std::string Stem(const std::string& name) {
  return name.substr(0, name.rfind('.'));
}

RunResult RunIn(const TempDir& dir, const std::string& tail) {
  RunOptions options;
  options.cwd = dir.path();
  return RunProgramBinary(NicktoolBinary(), {tail}, options);
}

constexpr const char* kArchive = "LONGTERM-ARCHIVE-18182.BAK";

TEST(WindowsNames, AShortNameFindsTheLongNameAndTheBackupIsNamedFromIt) {
  TempDir dir;
  ASSERT_TRUE(CreateDirectoryW(
      Cp437ToWide(dir.Join("LONGDIRECTORYNAME")).c_str(), nullptr));
  const std::string user = dir.Join("LONGDIRECTORYNAME\\LONGUSERFILE.BBS");
  const std::string archive = dir.Join("LONGDIRECTORYNAME\\") + kArchive;
  WriteFileBytes(user, SampleUserFile());
  WriteFileBytes(archive, "the archive");
  const std::string short_directory =
      ShortNameOf(dir.Join("LONGDIRECTORYNAME"));
  const std::string short_user = ShortNameOf(user);
  ASSERT_NE(short_directory, "");
  // The user file's short name with ".BAK" is the archive's short name.
  ASSERT_EQ(Stem(short_user), Stem(ShortNameOf(archive)))
      << "the short names no longer share a stem";
  const std::string typed = short_directory + "\\" + short_user + " -CS";
  const RunResult result = RunIn(dir, typed);
  EXPECT_EQ(result.out,
            RunOnFake("USER.BBS", SampleUserFile(), "USER.BBS -CS").output);
  EXPECT_EQ(ReadFileBytes(archive), "the archive");
  EXPECT_EQ(ReadFileBytes(dir.Join("LONGDIRECTORYNAME\\LONGUSERFILE.BAK")),
            SampleUserFile());
  EXPECT_NE(ReadFileBytes(user), SampleUserFile());
  EXPECT_EQ(DirectoryEntries(dir.Join("LONGDIRECTORYNAME")),
            (std::set<std::string>{"LONGUSERFILE.BAK", "LONGUSERFILE.BBS",
                                   kArchive}));
}

TEST(WindowsNames, ABackupNameThatIsAnotherFilesShortNameReplacesNothing) {
  // A user file whose own name, less ".BBS" and with ".BAK", is the
  // archive's short name: the copy would go over the archive.
  TempDir dir;
  const std::string archive = dir.Join(kArchive);
  WriteFileBytes(archive, "the archive");
  const std::string user_name = Stem(ShortNameOf(archive)) + ".BBS";
  ASSERT_NE(user_name, ".BBS");
  WriteFileBytes(dir.Join(user_name), SampleUserFile());
  const RunResult result = RunIn(dir, user_name + " -CS");
  const FakeRunResult fake =
      RunOnFake(user_name, SampleUserFile(), user_name + " -CS");
  EXPECT_EQ(result.out, fake.output);  // as silent as any failed copy
  EXPECT_EQ(ReadFileBytes(dir.Join(user_name)), fake.file);
  EXPECT_EQ(ReadFileBytes(archive), "the archive");
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::set<std::string>{kArchive, user_name}));
}

TEST(WindowsNames, TrailingDotsGoAsWindowsDropsThemAndNotAfterQuestionMark) {
  // Twins told apart by a trailing dot, made by their "\\?\" paths; each
  // run swaps the one file its path names. -SW, as the paths are too long
  // for a backup.
  TempDir dir;
  const std::string extended = "\\\\?\\" + dir.path();
  for (const char* sub : {"\\bbs", "\\e", "\\e."}) {
    ASSERT_TRUE(CreateDirectoryW(Cp437ToWide(extended + sub).c_str(), nullptr))
        << sub;
  }
  for (const char* file :
       {"\\bbs\\X.BBS", "\\bbs\\X.BBS.", "\\e\\U.BBS", "\\e.\\U.BBS"}) {
    WriteFileBytes(extended + file, SampleUserFile());
  }
  const std::string swapped =
      RunOnFake("USER.BBS", SampleUserFile(), "USER.BBS -SW").file;
  const struct {
    std::string path;
    const char* swapped;  // nullptr: not found
  } kCases[] = {
      // "\\?\": every name as typed, the last one's dot too.
      {extended + "\\bbs\\X.BBS.", "\\bbs\\X.BBS."},
      {extended + "\\e.\\U.BBS", "\\e.\\U.BBS"},
      {extended + "\\bbs\\X.BBS", "\\bbs\\X.BBS"},
      // Elsewhere the last name loses its dots, a directory one dot.
      {dir.path() + "\\bbs\\X.BBS.", "\\bbs\\X.BBS"},
      {dir.path() + "\\e.\\U.BBS", "\\e\\U.BBS"},
      {dir.path() + "\\e..\\U.BBS", "\\e.\\U.BBS"},
      {dir.path() + "\\bbs.\\X.BBS.", "\\bbs\\X.BBS"},
      {dir.path() + "\\bbs..\\X.BBS", nullptr},
      {dir.path() + "\\...\\X.BBS", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    for (const char* file :
         {"\\bbs\\X.BBS", "\\bbs\\X.BBS.", "\\e\\U.BBS", "\\e.\\U.BBS"}) {
      WriteFileBytes(extended + file, SampleUserFile());
    }
    const RunResult result =
        RunProgramBinary(NicktoolBinary(), {'"' + c.path + "\" -SW"});
    EXPECT_EQ(result.out.find(" not found.") != std::string::npos,
              c.swapped == nullptr)
        << result.out;
    for (const char* file :
         {"\\bbs\\X.BBS", "\\bbs\\X.BBS.", "\\e\\U.BBS", "\\e.\\U.BBS"}) {
      const bool named = c.swapped != nullptr && std::string(c.swapped) == file;
      EXPECT_EQ(ReadFileBytes(extended + file),
                named ? swapped : SampleUserFile())
          << file;
    }
  }
}

TEST(WindowsNames, DeviceNamesAndDotDevicePathsAreNotFound) {
  // Files whose names Windows reads as devices, made by their "\\?\"
  // paths, and a user file reached by "\\.\": none is used.
  TempDir dir;
  const std::string extended = "\\\\?\\" + dir.path();
  ASSERT_TRUE(
      CreateDirectoryW(Cp437ToWide(extended + "\\AUX").c_str(), nullptr));
  WriteFileBytes(extended + "\\con.bbs", SampleUserFile());
  WriteFileBytes(extended + "\\AUX\\USER.BBS", SampleUserFile());
  WriteFileBytes(extended + "\\USER.BBS", SampleUserFile());
  const std::string kTails[] = {
      "con.bbs -CS",
      "AUX\\USER.BBS -SW",
      "\"" + extended + "\\AUX\\USER.BBS\" -SW",
      "\"\\\\.\\" + dir.path() + "\\USER.BBS\" -SW",
  };
  for (const std::string& tail : kTails) {
    SCOPED_TRACE(tail);
    const RunResult result = RunIn(dir, tail);
    // A device name last is the program's own refusal; on the way, and
    // under "\\.\", there is no such file.
    const bool last = tail.starts_with("con.bbs");
    EXPECT_NE(
        result.out.find(last ? " not used: it is a device, pipe or socket."
                             : " not found."),
        std::string::npos)
        << result.out;
  }
  for (const char* file : {"\\con.bbs", "\\AUX\\USER.BBS", "\\USER.BBS"}) {
    EXPECT_EQ(ReadFileBytes(extended + file), SampleUserFile()) << file;
  }
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::set<std::string>{"AUX", "USER.BBS", "con.bbs"}));
}

}  // namespace
}  // namespace nicktool
