// SPDX-License-Identifier: MIT
// The file contract on the Windows layer: a scratch directory on the real
// (or Wine's) file system. Names are found whatever their letter case. What
// Wine cannot make is skipped with its reason. The facets' contract: the
// console and the clock, on pipes.
// clang-format off
#include "platform/windows/windows_api.h"
// clang-format on

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "contract/directory_contract.h"
#include "contract/entry_contract.h"
#include "contract/facet_contract.h"
#include "contract/file_contract.h"
#include "platform/windows/console.h"
#include "platform/windows/console_api.h"
#include "platform/windows/console_handles.h"
#include "platform/windows/directory.h"
#include "platform/windows/text_codec.h"
#include "platform/windows/unique_handle.h"
#include "platform/windows/windows_system.h"
#include "support/subprocess.h"

namespace nicktool {
namespace {

class WindowsStage {
 public:
  static constexpr bool kNamesFoldCase = true;
  static constexpr bool kCopiesBetweenFiles = false;
  static constexpr bool kReplacedOpenFileKeepsBytes = false;
  static constexpr const char* kNoLinks =
      "Wine makes no symbolic links or junctions a test can rely on";
  static constexpr const char* kNoLostDirectory =
      "Windows removes no directory a handle holds";
  static constexpr const char* kNoAccessLists =
      "Wine stores access lists but does not enforce them; the copy of the "
      "Windows list is checked in windows/file_test.cc";
  static constexpr const char* kNoShortWrites =
      "no write on a Windows volume stops part way on request";
  static constexpr const char* kNoLargeFiles = nullptr;
  static constexpr const char* kNoOtherUser =
      "a Windows test cannot run as another user";
  static constexpr MountTable kMountTable = MountTable::kNoUserMounts;
  static constexpr int64_t kNoSuchFile = ERROR_FILE_NOT_FOUND;
  // Wine enforces no access lists: an open is refused by another handle's
  // sharing.
  static constexpr int64_t kRefusedOpen = ERROR_SHARING_VIOLATION;
  static constexpr int64_t kNoSpace = ERROR_DISK_FULL;

  void MakeFile(const std::string& name, const std::string& bytes) {
    WriteFileBytes(dir_.Join(name), bytes);
  }
  void MakeDirectory(const std::string& name) {
    ASSERT_TRUE(CreateDirectoryW(Cp437ToWide(dir_.Join(name)).c_str(), nullptr))
        << name;
  }
  void MakeLink(const std::string&, const std::string&) { FAIL() << kNoLinks; }
  std::string Bytes(const std::string& name) {
    return ReadFileBytes(dir_.Join(name));
  }
  std::set<std::string> Names(const std::string& sub) {
    return DirectoryEntries(sub.empty() ? dir_.path() : dir_.Join(sub));
  }
  std::unique_ptr<Directory> Open() {
    return OpenDirectoryAt(Cp437ToWide(dir_.path())).value_or(nullptr);
  }
  // The short name the volume keeps beside `name`, read by the search
  // Windows lists it with (empty where it keeps none).
  std::string ShortNameOf(const std::string& name) {
    WIN32_FIND_DATAW found;
    const HANDLE search =
        FindFirstFileW(Cp437ToWide(dir_.Join(name)).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return "";
    FindClose(search);
    return WideToCp437(found.cAlternateFileName);
  }
  void LoseDirectory(const std::string&) { FAIL() << kNoLostDirectory; }
  // The read-only attribute, which binds every user; a directory's keeps
  // no file out of it.
  const char* Protect(const std::string& name) {
    const std::wstring path = Cp437ToWide(dir_.Join(name));
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return "a Windows directory's read-only attribute keeps no new file "
             "out; only an access list would, which Wine does not enforce";
    }
    if (!SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY)) {
      return "the read-only attribute cannot be set";
    }
    UniqueHandle probe(CreateFileW(path.c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    return probe.valid() ? "Wine run by the superuser lets a read-only file "
                           "be opened for writing"
                         : nullptr;
  }
  // Held open by the stage with no sharing at all, until the stage goes.
  const char* Forbid(const std::string& name) {
    UniqueHandle held(CreateFileW(Cp437ToWide(dir_.Join(name)).c_str(),
                                  GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!held.valid()) return "the file cannot be held open unshared";
    held_.push_back(std::move(held));
    return nullptr;
  }
  const char* MakeFullDisk(const std::string&) {
    return "Wine makes no volume small enough to fill in a test";
  }
  // As the stage's own user (kNoOtherUser).
  int AsOtherUser(const std::function<int()>& body) { return body(); }
  const char* GiveAccessList(const std::string&) { return kNoAccessLists; }
  const char* MakeMount(const std::string&, int64_t) {
    return "Windows mounts no file system that a user's program serves";
  }
  int64_t CutWrite(File&, const std::string&) {
    ADD_FAILURE() << kNoShortWrites;
    return -1;
  }

 private:
  TempDir dir_;
  // Closed before the directory is taken away.
  std::vector<UniqueHandle> held_;
};

// The standard handles the console takes, replaced by the stage's pipes;
// every other call is the running process's own.
class PipedConsoleApi final : public ConsoleApi {
 public:
  PipedConsoleApi(HANDLE input, HANDLE output, HANDLE error)
      : input_(input), output_(output), error_(error) {}

  HANDLE StdHandle(DWORD which) override {
    if (which == STD_INPUT_HANDLE) return input_;
    return which == STD_OUTPUT_HANDLE ? output_ : error_;
  }
  bool IsOpen(HANDLE handle) override { return real_.IsOpen(handle); }
  bool GetMode(HANDLE handle, DWORD* mode) override {
    return real_.GetMode(handle, mode);
  }
  bool SetMode(HANDLE handle, DWORD mode) override {
    return real_.SetMode(handle, mode);
  }
  int WindowWidth(HANDLE output) override { return real_.WindowWidth(output); }
  bool WriteText(HANDLE output, const wchar_t* text, DWORD n) override {
    return real_.WriteText(output, text, n);
  }
  bool WriteBytes(HANDLE handle, const char* data, DWORD n,
                  DWORD* written) override {
    return real_.WriteBytes(handle, data, n, written);
  }
  bool ReadBytes(HANDLE handle, char* data, DWORD n, DWORD* got) override {
    return real_.ReadBytes(handle, data, n, got);
  }
  DWORD FileType(HANDLE handle) override { return real_.FileType(handle); }
  bool BytesWaiting(HANDLE pipe, DWORD* available) override {
    return real_.BytesWaiting(pipe, available);
  }
  InputWait WaitForInput(HANDLE input, DWORD ms) override {
    return real_.WaitForInput(input, ms);
  }
  bool ReadInput(HANDLE input, INPUT_RECORD* records, DWORD n,
                 DWORD* got) override {
    return real_.ReadInput(input, records, n, got);
  }
  void DiscardInput(HANDLE input) override { real_.DiscardInput(input); }
  void Pause(DWORD ms) override { real_.Pause(ms); }
  void InstallControlHandler(PHANDLER_ROUTINE) override {}

 private:
  ConsoleApi& real_ = SystemConsoleApi();
  HANDLE input_;
  HANDLE output_;
  HANDLE error_;
};

// An anonymous pipe of `size` bytes, both ends closed when it goes.
struct Pipe {
  explicit Pipe(DWORD size) {
    HANDLE read = nullptr, write = nullptr;
    EXPECT_TRUE(CreatePipe(&read, &write, nullptr, size));
    read_end = UniqueHandle(read);
    write_end = UniqueHandle(write);
  }
  UniqueHandle read_end;
  UniqueHandle write_end;
};

// The console and the clock on pipes of the stage's own. A Windows
// program is not stopped and continued, and a pipe offers no write that
// returns at once; the output's pipe holds more than any write here, so no
// write waits for its reader.
class WindowsFacetStage {
 public:
  static constexpr bool kTakesPartAtOnce = false;
  // Sleep is counted in the system's ticks, the clock in the performance
  // counter's: a pause may end up to a millisecond sooner by the clock.
  static constexpr int64_t kPauseSlackNs = 1'000'000;
  static constexpr bool kStops = false;

  Console& console() { return console_; }
  Keyboard& keyboard() { return console_; }
  Clock& clock() { return clock_; }
  void FillOutput() {}
  std::string TakeOutput() {
    std::string all;
    DWORD waiting = 0;
    while (PeekNamedPipe(output_.read_end.get(), nullptr, 0, nullptr, &waiting,
                         nullptr) &&
           waiting > 0) {
      std::string piece(waiting, '\0');
      DWORD got = 0;
      if (!ReadFile(output_.read_end.get(), piece.data(), waiting, &got,
                    nullptr)) {
        break;
      }
      all.append(piece, 0, got);
    }
    return all;
  }
  void Type(char byte) {
    DWORD put = 0;
    EXPECT_TRUE(WriteFile(input_.write_end.get(), &byte, 1, &put, nullptr));
  }
  void EndInput() { input_.write_end = UniqueHandle(); }
  void StopAndContinue() { ADD_FAILURE() << "no Windows program is stopped"; }

 private:
  Pipe input_{0};
  Pipe output_{1 << 20};
  Pipe error_{0};
  PipedConsoleApi api_{input_.read_end.get(), output_.write_end.get(),
                       error_.write_end.get()};
  ConsoleHandles handles_{api_};
  WindowsConsole console_{handles_};
  WindowsClock clock_{api_};
};

INSTANTIATE_TYPED_TEST_SUITE_P(Windows, EntryContract, WindowsStage);
INSTANTIATE_TYPED_TEST_SUITE_P(Windows, DirectoryContract, WindowsStage);
INSTANTIATE_TYPED_TEST_SUITE_P(Windows, FileContract, WindowsStage);
INSTANTIATE_TYPED_TEST_SUITE_P(Windows, FacetContract, WindowsFacetStage);

}  // namespace
}  // namespace nicktool
