// SPDX-License-Identifier: MIT
// The file contract on the in-memory fake the whole-program tests run on:
// its stage set by hand, another user taken by its running-user knob, a
// short write by its short-write knob. It answers as a case-sensitive
// POSIX system does, and in its Windows mode as Windows does (names found
// whatever their letter case, long names given short ones).
#include <cerrno>
#include <functional>

#include "contract/directory_contract.h"
#include "contract/entry_contract.h"
#include "contract/file_contract.h"
#include "support/fake_files.h"
#include "support/fake_system.h"

namespace nicktool {
namespace {

class FakeStage {
 public:
  static constexpr bool kNamesFoldCase = false;
  static constexpr bool kCopiesBetweenFiles = true;
  static constexpr bool kReplacedOpenFileKeepsBytes = true;
  static constexpr const char* kNoLinks = nullptr;
  static constexpr const char* kNoLostDirectory = nullptr;
  static constexpr const char* kNoShortWrites = nullptr;
  static constexpr const char* kNoLargeFiles =
      "the fake holds every byte of a file in memory";
  static constexpr const char* kNoOtherUser = nullptr;
  static constexpr MountTable kMountTable = MountTable::kRead;
  static constexpr int64_t kNoSuchFile = ENOENT;
  static constexpr int64_t kRefusedOpen = EACCES;
  static constexpr int64_t kNoSpace = ENOSPC;

  // The fake's own copy between files is the one checked.
  FakeStage() { system_.copy_offered = true; }

  void MakeFile(const std::string& name, const std::string& bytes) {
    system_.AddFile(name, bytes);
  }
  void MakeDirectory(const std::string& name) {
    system_.files[name] = FakeSystem::DirectoryOf();
  }
  void MakeLink(const std::string& name, const std::string& text) {
    system_.files[name] = FakeSystem::LinkTo(text);
  }
  std::string Bytes(const std::string& name) {
    auto it = system_.files.find(name);
    return it == system_.files.end() ? "" : it->second.data;
  }
  std::set<std::string> Names(const std::string& sub) {
    const std::vector<std::string> names =
        MakeFakeDirectory(system_, sub)->ReadNames().value_or({});
    return {names.begin(), names.end()};
  }
  std::unique_ptr<Directory> Open() { return MakeFakeDirectory(system_, ""); }
  std::string ShortNameOf(const std::string& name) {
    return system_.files[name].short_name;
  }
  void LoseDirectory(const std::string& name) { system_.files.erase(name); }
  const char* Protect(const std::string& name) {
    system_.files[name].read_only = true;
    return nullptr;
  }
  // Private to its owner, whom AsOtherUser is not.
  const char* Forbid(const std::string& name) {
    system_.files[name].mode = 0600;
    return nullptr;
  }
  // A directory every write under which fails as a full disk does.
  const char* MakeFullDisk(const std::string& name) {
    MakeDirectory(name);
    system_.When(OpKind::kWrite, Answer::kFailed, name + "/", ENOSPC);
    return nullptr;
  }
  int AsOtherUser(const std::function<int()>& body) {
    const int64_t saved = system_.current_user;
    system_.current_user = 65534;
    const int answer = body();
    system_.current_user = saved;
    return answer;
  }
  const char* GiveAccessList(const std::string& name) {
    system_.files[name].access_list = "user:65534:r--,group:65534:rw-";
    system_.files[name].mode |= 060;  // the mask the entries widen to
    return nullptr;
  }
  // A volume of its own for each.
  const char* MakeMount(const std::string& name, int64_t mounter) {
    const uint64_t volume = 10 + system_.fuse_mounts.size();
    system_.files[name] = FakeSystem::DirectoryOf();
    system_.files[name].volume = volume;
    system_.fuse_mounts[volume] = mounter;
    return nullptr;
  }
  int64_t CutWrite(File& file, const std::string& data) {
    system_.ShortAt(static_cast<int64_t>(system_.log.size()) + 1);
    const Status put =
        file.WriteAt(0, data.data(), static_cast<int64_t>(data.size()));
    return put.ok() ? -1 : put.error().offset;
  }

 protected:
  FakeSystem system_;
};

// The fake in its Windows mode, which gives a name too long for 8.3 a short
// name as it makes the file (the first six letters, "~1", the extension's
// first three).
class FakeWindowsStage : public FakeStage {
 public:
  static constexpr bool kNamesFoldCase = true;
  // An open file is moved aside, emptied and removed, as on Windows.
  static constexpr bool kReplacedOpenFileKeepsBytes = false;

  FakeWindowsStage() { system_.windows = true; }

  void MakeFile(const std::string& name, const std::string& bytes) {
    FakeStage::MakeFile(name, bytes);
    const size_t dot = name.rfind('.');
    const std::string base = name.substr(0, dot);
    const std::string extension =
        dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.size() > 8 || extension.size() > 3) {
      system_.files[name].short_name =
          base.substr(0, 6) + "~1" +
          (extension.empty() ? "" : "." + extension.substr(0, 3));
    }
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, EntryContract, FakeStage);
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, DirectoryContract, FakeStage);
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, FileContract, FakeStage);
INSTANTIATE_TYPED_TEST_SUITE_P(FakeWindows, EntryContract, FakeWindowsStage);
INSTANTIATE_TYPED_TEST_SUITE_P(FakeWindows, DirectoryContract,
                               FakeWindowsStage);
INSTANTIATE_TYPED_TEST_SUITE_P(FakeWindows, FileContract, FakeWindowsStage);

}  // namespace
}  // namespace nicktool
