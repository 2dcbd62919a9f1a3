// SPDX-License-Identifier: MIT
// What only files and directories on Windows promise, beside the contract
// every file system keeps (tests/contract), on a real scratch directory:
// devices, streams and wildcards never open, a listing holds "." and "..",
// hard links, directories held in place, the start of a path, the
// temporary file's suffix and sharing, a directory that denies new files
// (under Wine, an immutable Linux one), a rename over another name of the
// open user file, a board's own opens beside the lock, the reopen for
// writing, and access lists: the copy's, and an older backup's list
// matched against the user file's.
#include "platform/windows/file.h"

#include "platform/windows/backup_file.h"
#include "platform/windows/directory.h"

// clang-format off
#include "platform/windows/windows_api.h"
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/windows/text_codec.h"
#include "platform/windows/windows_system.h"
#include "support/subprocess.h"
#include "support/windows/scripted_file_api.h"

namespace nicktool {
namespace {

// The scratch directory held open as a Directory.
std::unique_ptr<WindowsDirectory> Open(const TempDir& dir) {
  return OpenDirectoryAt(Cp437ToWide(dir.path())).value_or(nullptr);
}

// Another program's open of `path`, as a board makes it.
UniqueHandle BoardOpen(const std::string& path, DWORD access, DWORD share) {
  return UniqueHandle(CreateFileW(Cp437ToWide(path).c_str(), access, share,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
}

TEST(WindowsDirectory, NoDeviceStreamOrWildcardOpens) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "data");
  CreateDirectoryW(Cp437ToWide(dir.Join("BBS")).c_str(), nullptr);
  auto directory = Open(dir);
  ASSERT_NE(directory, nullptr);
  const struct {
    std::string name;
    bool opens;
  } cases[] = {
      {"USER.BBS", true},
      {"NUL", false},
      {"CON", false},
      {"COM1", false},
      {"US*.BBS", false},
      {"USER.BBS:x", false},  // a stream, not a name in the directory
      {"BBS\\..\\USER.BBS", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (OpenMode mode : {OpenMode::kReadOnly, OpenMode::kReadWrite}) {
      EXPECT_EQ(directory->OpenFile(c.name, mode).ok(), c.opens);
    }
  }
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::set<std::string>{"BBS", "USER.BBS"}));  // nothing made
}

TEST(WindowsDirectory, LooksUpHardLinksAndDevicesAndListsDots) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "data");
  CreateDirectoryW(Cp437ToWide(dir.Join("BBS")).c_str(), nullptr);
  ASSERT_TRUE(CreateHardLinkW(Cp437ToWide(dir.Join("LINK.BAK")).c_str(),
                              Cp437ToWide(dir.Join("USER.BBS")).c_str(),
                              nullptr));
  auto directory = Open(dir);
  ASSERT_NE(directory, nullptr);
  const EntryInfo user = directory->Lookup("USER.BBS", Follow::kNoFollow);
  const struct {
    const char* name;
    EntryKind kind;
    bool is_user_file;
  } cases[] = {
      {"USER.BBS", EntryKind::kRegular, true},
      {"LINK.BAK", EntryKind::kRegular, true},
      {".", EntryKind::kDirectory, false},
      {"BBS/USER.BBS", EntryKind::kMissing, false},
      {"US?R.BBS", EntryKind::kMissing, false},
      {"NUL", EntryKind::kOther, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (Follow follow : {Follow::kNoFollow, Follow::kFollow}) {
      const EntryInfo info = directory->Lookup(c.name, follow);
      EXPECT_EQ(info.kind, c.kind);
      EXPECT_EQ(info.id == user.id, c.is_user_file);
    }
  }
  EXPECT_EQ(user.links, 2u);
  EXPECT_EQ(user.owner, -1);
  EXPECT_EQ(user.mode, 0u);
  EXPECT_EQ(directory->Lookup(".", Follow::kFollow).id, directory->Info().id);

  const Result<std::vector<std::string>> names = directory->ReadNames();
  ASSERT_TRUE(names.ok());
  EXPECT_EQ(std::set<std::string>(names->begin(), names->end()),
            (std::set<std::string>{".", "..", "BBS", "LINK.BAK", "USER.BBS"}));
}

TEST(WindowsDirectory, OpensDirectoriesAndHoldsThemInPlace) {
  TempDir dir;
  CreateDirectoryW(Cp437ToWide(dir.Join("BBS")).c_str(), nullptr);
  WriteFileBytes(dir.Join("BBS\\USER.BBS"), "data");
  auto directory = Open(dir);
  ASSERT_NE(directory, nullptr);
  EXPECT_FALSE(directory->OpenDirectory("BBS\\..\\BBS").ok());
  EXPECT_FALSE(directory->OpenDirectory("BBS/USER.BBS").ok());
  std::unique_ptr<Directory> bbs =
      directory->OpenDirectory("bbs").value_or(nullptr);
  ASSERT_NE(bbs, nullptr);
  std::unique_ptr<Directory> up = bbs->OpenDirectory("..").value_or(nullptr);
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->Info().id, directory->Info().id);
  EXPECT_EQ(bbs->Info().id, directory->Lookup("BBS", Follow::kFollow).id);

  // While held, the directory keeps its name; once closed it may move.
  const std::wstring from = Cp437ToWide(dir.Join("BBS"));
  const std::wstring to = Cp437ToWide(dir.Join("MOVED"));
  EXPECT_FALSE(MoveFileExW(from.c_str(), to.c_str(), 0));
  EXPECT_FALSE(RemoveDirectoryW(from.c_str()));
  bbs.reset();
  EXPECT_TRUE(MoveFileExW(from.c_str(), to.c_str(), 0));
}

TEST(WindowsFileSystem, FindsTheRootAPathStartsFrom) {
  wchar_t current[MAX_PATH + 1];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH + 1, current), 2u);
  const std::wstring here(current);
  const std::string drive(1, static_cast<char>(here[0]));
  const struct {
    std::string path;
    std::wstring start;  // empty: none
    std::string rest;
  } cases[] = {
      {"USER.BBS", here, "USER.BBS"},
      {"a/b/USER.BBS", here, "a/b/USER.BBS"},
      {drive + ":/x/USER.BBS", here.substr(0, 2) + L"\\", "x/USER.BBS"},
      {drive + ":USER.BBS", here, "USER.BBS"},
      {"/x/USER.BBS", here.substr(0, 2) + L"\\", "x/USER.BBS"},
      {"//?/" + drive + ":/x/USER.BBS", here.substr(0, 2) + L"\\",
       "x/USER.BBS"},
      {"//?/" + drive + ":USER.BBS", L"", ""},
      {"//?/UNC/server", L"", ""},
      {"//server", L"", ""},
      {"///share/USER.BBS", L"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string_view rest = "unset";
    Result<std::unique_ptr<Directory>> start =
        WindowsFileSystem().OpenStart(c.path, &rest);
    if (c.start.empty()) {
      EXPECT_FALSE(start.ok());
      continue;
    }
    ASSERT_TRUE(start.ok());
    auto expected = OpenDirectoryAt(c.start).value_or(nullptr);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ((*start)->Info().id, expected->Info().id);
    EXPECT_EQ(rest, c.rest);
  }
}

TEST(WindowsDirectory, ANewFileIsWrittenByNobodyElseWhileOpen) {
  TempDir dir;
  auto directory = Open(dir);
  ASSERT_NE(directory, nullptr);
  Result<std::unique_ptr<File>> made =
      directory->CreateNew(".nicktool-USER.BAK.tmp");
  ASSERT_TRUE(made.ok());
  // Nobody else writes it while it is open; a reader (another run asking
  // for its lock) may open it.
  const std::string path = dir.Join(".nicktool-USER.BAK.tmp");
  EXPECT_FALSE(BoardOpen(path, GENERIC_WRITE, kShareAll).valid());
  EXPECT_TRUE(BoardOpen(path, GENERIC_READ, kShareAll).valid());
  EXPECT_TRUE((*made)->Close());
}

// USER.BBS in `dir` ("user data"), with USER.BAK a second name of it, held
// through `directory` as a run holds it, locked; null where that fails.
std::unique_ptr<File> HeldWithBackupLink(const TempDir& dir,
                                         WindowsDirectory& directory) {
  WriteFileBytes(dir.Join("USER.BBS"), "user data");
  if (!CreateHardLinkW(Cp437ToWide(dir.Join("USER.BAK")).c_str(),
                       Cp437ToWide(dir.Join("USER.BBS")).c_str(), nullptr)) {
    return nullptr;
  }
  std::unique_ptr<File> user =
      directory.OpenFile("USER.BBS", OpenMode::kReadWrite).value_or(nullptr);
  if (user == nullptr || !user->LockForEditing()) return nullptr;
  return user;
}

TEST(WindowsDirectory, RenameReplacesAnotherNameOfTheOpenLockedUserFile) {
  TempDir dir;
  auto directory = Open(dir);
  ASSERT_NE(directory, nullptr);
  std::unique_ptr<File> user = HeldWithBackupLink(dir, *directory);
  ASSERT_NE(user, nullptr);
  Result<std::unique_ptr<File>> temp = directory->CreateNew("COPY");
  ASSERT_TRUE(temp.ok());
  ASSERT_TRUE((*temp)->WriteAt(0, "copy", 4));
  ASSERT_TRUE((*temp)->Close());
  EXPECT_TRUE(directory->Rename("COPY", "USER.BAK"));
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), "copy");
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), "user data");
  // The user file's other name is gone once nothing holds the file open.
  EXPECT_TRUE(user->Close());
  EXPECT_EQ(directory->Lookup("USER.BBS", Follow::kNoFollow).links, 1u);
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::set<std::string>{"USER.BAK", "USER.BBS"}));
}

// The path Wine gives a Windows path on the Linux side; none where the
// program does not run under Wine.
std::optional<std::string> UnixPathOf(const std::string& path) {
  using ToUnix = char*(__cdecl*)(const wchar_t*);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto to_unix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      GetProcAddress(kernel, "wine_get_unix_file_name")));
  if (to_unix == nullptr) return std::nullopt;
  char* unix_path = to_unix(Cp437ToWide(path).c_str());
  if (unix_path == nullptr) return std::nullopt;
  std::string text(unix_path);
  HeapFree(GetProcessHeap(), 0, unix_path);
  return text;
}

// Runs a Linux program from under Wine (`start /unix`), its arguments
// joined with blanks; true when it ran and ended.
bool RunOnLinux(const std::string& command) {
  std::wstring line = L"start.exe /wait /unix " + Cp437ToWide(command);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return false;
  }
  UniqueHandle thread(process.hThread);
  UniqueHandle child(process.hProcess);
  return WaitForSingleObject(child.get(), 60'000) == WAIT_OBJECT_0;
}

TEST(WindowsDirectory, ADirectoryThatDeniesNewFilesRefusesTheCopy) {
  // A directory whose list does not let the user add files answers
  // ERROR_ACCESS_DENIED; under Wine (as root) a Linux directory made
  // immutable does. The creation is refused, so the copy goes into the
  // existing backup instead.
  TempDir dir;
  const std::string locked = dir.Join("LOCKED");
  ASSERT_TRUE(CreateDirectoryW(Cp437ToWide(locked).c_str(), nullptr));
  const std::optional<std::string> unix_path = UnixPathOf(locked);
  if (!unix_path || unix_path->find(' ') != std::string::npos) {
    GTEST_SKIP() << "not under Wine, or a scratch path with a blank: no "
                    "directory can be made to deny new files here";
  }
  ASSERT_TRUE(RunOnLinux("/usr/bin/chattr +i " + *unix_path));
  Result<std::unique_ptr<BackupFile>> made = [&] {
    auto directory = OpenDirectoryAt(Cp437ToWide(locked));
    if (!directory.ok())
      return Result<std::unique_ptr<BackupFile>>(directory.error());
    return (*directory)->CreateNew("COPY.TMP");
  }();
  ASSERT_TRUE(RunOnLinux("/usr/bin/chattr -i " + *unix_path));
  if (made.ok()) {
    (void)(*made)->Close();
    GTEST_SKIP() << "chattr +i had no effect here (not root?)";
  }
  EXPECT_EQ(made.error().code, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(made.Is(IoFault::kRefused));
  EXPECT_TRUE(DirectoryEntries(locked).empty());
}

TEST(WindowsDirectory, AReplacementThatFailsHalfWayPutsTheOlderNameBack) {
  // The older backup is another name of the open user file, so its name
  // goes aside first; then the copy cannot take the name (under Wine, a
  // copy made immutable on the Linux side): the older backup's name is
  // given back, and nothing stays aside.
  TempDir dir;
  WriteFileBytes(dir.Join("COPY"), "copy");
  const std::optional<std::string> copy = UnixPathOf(dir.Join("COPY"));
  if (!copy || copy->find(' ') != std::string::npos) {
    GTEST_SKIP() << "not under Wine, or a scratch path with a blank: no "
                    "rename can be made to fail half way here";
  }
  auto directory = Open(dir);
  ASSERT_NE(directory, nullptr);
  std::unique_ptr<File> user = HeldWithBackupLink(dir, *directory);
  ASSERT_NE(user, nullptr);
  ASSERT_TRUE(RunOnLinux("/usr/bin/chattr +i " + *copy));
  const Status renamed = directory->Rename("COPY", "USER.BAK");
  ASSERT_TRUE(RunOnLinux("/usr/bin/chattr -i " + *copy));
  EXPECT_FALSE(renamed.ok());
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), "user data");
  EXPECT_EQ(ReadFileBytes(dir.Join("COPY")), "copy");
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::set<std::string>{"COPY", "USER.BAK", "USER.BBS"}));
  EXPECT_TRUE(user->Close());
}

TEST(WindowsDirectory, ANewFileIsMadeOnlyUnderOneNameOfTheDirectory) {
  TempDir dir;
  auto directory = Open(dir);
  ASSERT_NE(directory, nullptr);
  // No stream, no wildcard, nothing in another directory.
  for (const char* name : {"", "USER.BAK:X", "*.BAK", "SUB\\X", "../X"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(directory->CreateNew(name).ok());
  }
  EXPECT_TRUE(DirectoryEntries(dir.path()).empty());
}

TEST(WindowsFile, ABoardsOwnOpenIsNotMetByTheLock) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "data");
  auto directory = Open(dir);
  ASSERT_NE(directory, nullptr);
  auto file =
      directory->OpenFile("USER.BBS", OpenMode::kReadWrite).value_or(nullptr);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->LockForEditing());
  // A board reading and writing the file is not blocked by the lock.
  UniqueHandle board =
      BoardOpen(dir.Join("USER.BBS"), GENERIC_READ | GENERIC_WRITE,
                FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(board.valid());
  DWORD done = 0;
  EXPECT_TRUE(WriteFile(board.get(), "DATA", 4, &done, nullptr));
  char buf[4];
  EXPECT_EQ(file->ReadAt(0, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "DATA");
}

TEST(WindowsFile, PrepareForWritesMakesTheHeldFileWritableAndKeepsTheLock) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "data");
  auto directory = Open(dir);
  ASSERT_NE(directory, nullptr);
  auto file =
      directory->OpenFile("USER.BBS", OpenMode::kReadWrite).value_or(nullptr);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->LockForEditing());
  // Opened for reading only: a board that shares nothing but reading may
  // still open it beside this run, and nothing can be written.
  EXPECT_TRUE(
      BoardOpen(dir.Join("USER.BBS"), GENERIC_READ, FILE_SHARE_READ).valid());
  const Status refused = file->WriteAt(0, "X", 1);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(file->Sync());

  EXPECT_TRUE(file->PrepareForWrites());
  EXPECT_TRUE(file->WriteAt(0, "DA", 2));
  EXPECT_TRUE(file->WriteAt(4, "!", 1));
  EXPECT_TRUE(file->Truncate(5));
  EXPECT_TRUE(file->Sync());
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), "DAta!");
  EXPECT_FALSE(
      BoardOpen(dir.Join("USER.BBS"), GENERIC_READ, FILE_SHARE_READ).valid());
  auto other =
      directory->OpenFile("USER.BBS", OpenMode::kReadWrite).value_or(nullptr);
  ASSERT_NE(other, nullptr);
  const Status held = other->LockForEditing();
  EXPECT_TRUE(held.Is(IoFault::kHeldByAnother));
  EXPECT_EQ(held.error().code, ERROR_LOCK_VIOLATION);
  EXPECT_EQ(file->Info().id, other->Info().id);
  EXPECT_TRUE(file->Close());
  EXPECT_TRUE(other->LockForEditing());
}

TEST(WindowsFile, AFileABoardKeepsFromWritersStaysReadOnly) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "data");
  auto directory = Open(dir);
  ASSERT_NE(directory, nullptr);
  auto file =
      directory->OpenFile("USER.BBS", OpenMode::kReadWrite).value_or(nullptr);
  ASSERT_NE(file, nullptr);
  UniqueHandle board =
      BoardOpen(dir.Join("USER.BBS"), GENERIC_READ, FILE_SHARE_READ);
  ASSERT_TRUE(board.valid());
  // Refused while the board shares no writing.
  const Status prepared = file->PrepareForWrites();
  ASSERT_FALSE(prepared.ok());
  EXPECT_EQ(prepared.error().code, ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(file->WriteAt(0, "X", 1));
  char buf[4];
  EXPECT_EQ(file->ReadAt(0, buf, 4), 4);
  EXPECT_EQ(file->Size(), 4);
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), "data");
}

// The number of entries in the access list of the file at `path`; -1 for
// none.
int AceCount(const std::string& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  EXPECT_EQ(GetNamedSecurityInfoW(Cp437ToWide(path).c_str(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  &dacl, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  const int count = dacl != nullptr ? dacl->AceCount : -1;
  LocalFree(descriptor);
  return count;
}

TEST(WindowsFile, TheCopyGetsTheUserFilesAccessList) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "data");
  auto directory = Open(dir);
  ASSERT_NE(directory, nullptr);
  auto user =
      directory->OpenFile("USER.BBS", OpenMode::kReadOnly).value_or(nullptr);
  ASSERT_NE(user, nullptr);
  Result<std::unique_ptr<BackupFile>> temp = directory->CreateNew("COPY");
  ASSERT_TRUE(temp.ok());
  const Result<StoredAccessList> list = user->ReadStoredAccessList();
  ASSERT_TRUE(list.ok());
  const Result<AccessListCopy> copied = (*temp)->CopyAccessList(*list);
  ASSERT_TRUE(copied.ok());
  EXPECT_TRUE((*temp)->Close());
  if (*copied == AccessListCopy::kNone) {
    GTEST_SKIP() << "the scratch directory's volume keeps no access lists, "
                    "or the user file has none to copy";
  }
  // The same entries. (Wine keeps no mark of a protected list.)
  EXPECT_EQ(AceCount(dir.Join("COPY")), AceCount(dir.Join("USER.BBS")));
}

TEST(WindowsFile, AnOlderBackupInheritingTheDirectorysListMatches) {
  // An older backup made in the directory holds the directory's entries
  // as inherited ones; the user file may hold the same entries set on it
  // alone (a copy's list is protected, and so is one an operator set).
  // Only the mark of inheritance tells them apart, and it does not count;
  // anything else that differs does.
  const wchar_t* const kUserFile = L"D:P(A;;FA;;;SY)(A;;0x1200a9;;;WD)";
  const struct {
    const char* what;
    const wchar_t* backup;
    bool same;
  } kCases[] = {
      {"the same entries, inherited", L"D:AI(A;ID;FA;;;SY)(A;ID;0x1200a9;;;WD)",
       true},
      {"the same entries, set on it", kUserFile, true},
      {"one inherited, one not", L"D:(A;;FA;;;SY)(A;ID;0x1200a9;;;WD)", true},
      {"other rights", L"D:AI(A;ID;FA;;;SY)(A;ID;FA;;;WD)", false},
      {"another account", L"D:AI(A;ID;FA;;;SY)(A;ID;0x1200a9;;;BU)", false},
      {"a denial", L"D:AI(A;ID;FA;;;SY)(D;ID;0x1200a9;;;WD)", false},
      {"another order", L"D:AI(A;ID;0x1200a9;;;WD)(A;ID;FA;;;SY)", false},
      {"one entry fewer", L"D:AI(A;ID;FA;;;SY)", false},
      {"an entry that passes on", L"D:(A;;FA;;;SY)(A;OI;0x1200a9;;;WD)", false},
  };
  std::vector<unsigned char> user = ListOfText(kUserFile);
  ASSERT_FALSE(user.empty());
  const auto list = [](std::vector<unsigned char>& bytes) {
    return reinterpret_cast<PACL>(bytes.data());
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> backup = ListOfText(c.backup);
    ASSERT_FALSE(backup.empty());
    EXPECT_EQ(SameAccessEntries(list(backup), list(user)), c.same);
    EXPECT_EQ(SameAccessEntries(list(user), list(backup)), c.same);
  }
  // No list at all lets everyone in: the same only as none.
  EXPECT_FALSE(SameAccessEntries(nullptr, list(user)));
  EXPECT_TRUE(SameAccessEntries(nullptr, nullptr));

  // On real files: an older backup beside the user file, each with the
  // list the directory gives its new files (under Wine, the one it makes
  // of their permission bits), matches it.
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "records");
  WriteFileBytes(dir.Join("USER.BAK"), "old");
  auto directory = Open(dir);
  ASSERT_NE(directory, nullptr);
  auto user_file =
      directory->OpenFile("USER.BBS", OpenMode::kReadOnly).value_or(nullptr);
  auto backup_file =
      (*directory->OpenEntry("USER.BAK"))->OpenAsBackupFile().value_or(nullptr);
  ASSERT_NE(user_file, nullptr);
  ASSERT_NE(backup_file, nullptr);
  const Result<StoredAccessList> user_list = user_file->ReadStoredAccessList();
  ASSERT_TRUE(user_list.ok());
  const Result<AccessListMatch> match =
      backup_file->MatchAccessList(*user_list);
  ASSERT_TRUE(match.ok());
  if (*match == AccessListMatch::kNone) {
    GTEST_SKIP() << "the scratch directory's volume keeps no access lists";
  }
  EXPECT_EQ(*match, AccessListMatch::kSame);
}

}  // namespace
}  // namespace nicktool
