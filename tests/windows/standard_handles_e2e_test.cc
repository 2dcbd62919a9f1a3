// SPDX-License-Identifier: MIT
// nicktool.exe started with no console and standard handles that are absent
// (null or INVALID_HANDLE_VALUE): output goes nowhere, input is at its end,
// and no byte meant for standard output reaches the user file. (A stale
// handle number is tested on the scripted console: Wine hands a child such
// a number as null.)
#include <gtest/gtest.h>

#include "platform/windows/text_codec.h"
#include "platform/windows/unique_handle.h"
#include "platform/windows/windows_api.h"
#include "support/subprocess.h"
#include "support/user_files.h"
#include "support/windows/process_start.h"
#include "windows/e2e_support.h"

namespace nicktool {
namespace {

// Starts nicktool.exe in `cwd` with the command tail `tail`, no console (so
// none can stand in for the handles) and the three given standard handles,
// none of them inherited; returns its exit code.
DWORD RunWithHandles(const std::string& cwd, const std::string& tail, HANDLE in,
                     HANDLE out, HANDLE err) {
  std::wstring command_line =
      L"\"" + Cp437ToWide(NicktoolBinary()) + L"\" " + Cp437ToWide(tail);
  for (wchar_t& c : command_line) {
    if (c == L'/') c = L'\\';
  }
  const std::wstring directory = Cp437ToWide(cwd);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  if (!StartProcess(command_line.data(), FALSE, DETACHED_PROCESS, nullptr,
                    directory.c_str(), &startup, &process)) {
    ADD_FAILURE() << "could not start the program (error " << GetLastError()
                  << ")";
    return 1;
  }
  UniqueHandle child(process.hProcess);
  UniqueHandle(process.hThread).Reset();
  if (WaitForSingleObject(child.get(), 60'000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the program did not end";
    TerminateProcess(child.get(), 124);
    WaitForSingleObject(child.get(), INFINITE);
  }
  DWORD code = 1;
  GetExitCodeProcess(child.get(), &code);
  return code;
}

// A user file whose listing is several times larger than the output buffer,
// so the listing is written out while the user file is open.
std::string LargeUserFile() {
  return PatternedUserFile({.count = 3000,
                            .name_prefix = "USER NUMBER ",
                            .same_every = 3,
                            .other_every = 1,
                            .other_prefix = "HANDLE "});
}

TEST(WindowsStandardHandles, AbsentHandlesAreNowhereAndTheEndOfInput) {
  const std::string data = LargeUserFile();
  const struct {
    const char* name;
    HANDLE handle;
  } absent[] = {{"null", nullptr},
                {"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE}};
  const struct {
    const char* tail;
    bool backup;
    bool edits;  // as the same run on the fake; else the file stays as it was
  } runs[] = {{"USER.BBS -L", false, false},
              {"USER.BBS -CS", true, true},
              {"USER.BBS -SW", false, true},
              // The end of input aborts the window: nothing cleared.
              {"USER.BBS -C", true, false}};
  for (const auto& a : absent) {
    for (const auto& r : runs) {
      SCOPED_TRACE(testing::Message() << a.name << ", " << r.tail);
      TempDir dir;
      WriteFileBytes(dir.Join("USER.BBS"), data);
      EXPECT_EQ(
          RunWithHandles(dir.path(), r.tail, a.handle, a.handle, a.handle), 0u);
      const std::string expected_file =
          r.edits ? RunOnFake("USER.BBS", data, r.tail).file : data;
      EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), expected_file);
      const std::set<std::string> expected =
          r.backup ? std::set<std::string>{"USER.BAK", "USER.BBS"}
                   : std::set<std::string>{"USER.BBS"};
      EXPECT_EQ(DirectoryEntries(dir.path()), expected);
      if (r.backup) {
        EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), data);
      }
    }
  }
}

}  // namespace
}  // namespace nicktool
