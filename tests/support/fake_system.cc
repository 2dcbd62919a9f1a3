// SPDX-License-Identifier: MIT
// The in-memory System used by the tests.
#include "support/fake_system.h"

#include <algorithm>

#include "platform/path_rules.h"

namespace nicktool {

namespace {

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

class FakeHandle final : public File {
 public:
  FakeHandle(FakeSystem& system, std::string name, OpenMode mode)
      : system_(system), name_(std::move(name)), mode_(mode) {
    ++system_.open_handles;
  }
  ~FakeHandle() override {
    if (open_) --system_.open_handles;
  }

  int64_t ReadAt(int64_t offset, char* buf, int64_t n) override {
    if (system_.Step("read " + name_ + " " + std::to_string(offset) + " " +
                     std::to_string(n)) ||
        mode_ == OpenMode::kWriteOnly || !open_) {
      return -1;
    }
    const std::string& data = system_.files[name_].data;
    const auto size = static_cast<int64_t>(data.size());
    const int64_t got = std::clamp<int64_t>(size - offset, 0, n);
    std::copy_n(data.data() + std::min(offset, size), got, buf);
    return got;
  }

  bool WriteAt(int64_t offset, const char* bytes, int64_t n) override {
    if (system_.Step("write " + name_ + " " + std::to_string(offset) + " " +
                     std::to_string(n)) ||
        mode_ == OpenMode::kReadOnly || !open_) {
      return false;
    }
    std::string& data = system_.files[name_].data;
    if (static_cast<int64_t>(data.size()) < offset + n) {
      data.resize(static_cast<size_t>(offset + n), '\0');
    }
    std::copy_n(bytes, n, data.begin() + offset);
    system_.writes.push_back({name_, offset, std::string(bytes, n)});
    return true;
  }

  int64_t Size() override {
    if (system_.Step("size " + name_) || !open_) return -1;
    return static_cast<int64_t>(system_.files[name_].data.size());
  }

  bool Sync() override { return !system_.Step("sync " + name_) && open_; }

  bool Close() override {
    const bool failed = system_.Step("close " + name_);
    if (open_) --system_.open_handles;
    open_ = false;
    return !failed;
  }

 private:
  FakeSystem& system_;
  std::string name_;
  OpenMode mode_;
  bool open_ = true;
};

}  // namespace

void FakeSystem::AddFile(const std::string& name, std::string data) {
  files[name] = FakeFile{std::move(data)};
}

bool FakeSystem::Step(std::string description) {
  operations.push_back(std::move(description));
  const auto number = static_cast<int64_t>(operations.size());
  if (signal_at == number) signal_came = true;
  return fail_at == number;
}

std::string FakeSystem::Lookup(std::string_view typed) const {
  const std::string name = NormalizeTypedPath(typed);
  if (files.count(name) != 0) return name;
  std::string found;
  for (const auto& [stored, file] : files) {
    if (Upper(stored) != Upper(name)) continue;
    if (!found.empty()) return {};  // several: which was meant is unknown
    found = stored;
  }
  return found;
}

std::string FakeSystem::NameForCreate(std::string_view typed) const {
  const std::string found = Lookup(typed);
  return found.empty() ? NormalizeTypedPath(typed) : found;
}

void FakeSystem::BeginKeyPoll() {
  if (stdin_redirected) return;
  key_mode = true;
  ++key_mode_entries;
}

KeyPoll FakeSystem::PollKey(int64_t wait_ns) {
  if (!output_at_first_poll) output_at_first_poll = output;
  if (!keys.empty() && keys.front().at_ns <= now_ns + wait_ns) {
    now_ns = std::max(now_ns, keys.front().at_ns);
    const KeyPoll kind = keys.front().kind;
    keys.pop_front();
    return kind;
  }
  now_ns += wait_ns;
  return KeyPoll::kNone;
}

void FakeSystem::WaitForAnyKey() {
  ++any_key_waits;
  output_at_any_key_wait = output;
  if (!keys.empty()) keys.pop_front();
}

std::unique_ptr<File> FakeSystem::Open(std::string_view name, OpenMode mode) {
  const char* how = mode == OpenMode::kReadOnly    ? "ro"
                    : mode == OpenMode::kReadWrite ? "rw"
                                                   : "wo";
  const std::string stored = Lookup(name);
  if (Step("open " + NormalizeTypedPath(name) + " " + how)) return nullptr;
  if (stored.empty()) return nullptr;
  const FakeFile& file = files[stored];
  if (file.directory) return nullptr;
  if (file.read_only && mode != OpenMode::kReadOnly) return nullptr;
  return std::make_unique<FakeHandle>(*this, stored, mode);
}

std::optional<std::string> FakeSystem::FindFile(std::string_view name) {
  std::string found = Lookup(name);
  if (found.empty()) return std::nullopt;
  return found;
}

CopyResult FakeSystem::CopyFile(std::string_view from, std::string_view to) {
  key_mode_at_copy = key_mode;
  if (copy_out_of_memory) return CopyResult::kNoMemory;
  const std::string source = Lookup(from);
  if (Step("copy-open " + NormalizeTypedPath(from))) return CopyResult::kFailed;
  if (source.empty() || files[source].directory) return CopyResult::kFailed;
  const std::string target = NameForCreate(to);
  if (target == source) return CopyResult::kFailed;
  if (files.count(target) != 0 && files[target].directory) {
    return CopyResult::kFailed;
  }
  // The copy goes to a temporary name first; the target changes only at
  // the last step. A signal is looked at before each piece of data.
  if (Step("copy-create " + target)) return CopyResult::kFailed;
  if (TerminationPending()) return CopyResult::kInterrupted;
  if (Step("copy-read " + source)) return CopyResult::kFailed;
  if (Step("copy-write " + target)) return CopyResult::kFailed;
  if (TerminationPending()) return CopyResult::kInterrupted;
  if (Step("copy-sync " + target)) return CopyResult::kFailed;
  if (Step("copy-rename " + target)) return CopyResult::kFailed;
  if (replace_refused) return CopyResult::kNotReplaced;
  FakeFile copy = files[source];
  copy.read_only = false;
  files[target] = copy;
  return CopyResult::kCopied;
}

CopyResult FakeSystem::CopyFileInPlace(std::string_view from,
                                       std::string_view to) {
  const std::string source = Lookup(from);
  const std::string target = Lookup(to);
  if (Step("inplace-open " + NormalizeTypedPath(to)))
    return CopyResult::kFailed;
  if (source.empty() || target.empty() || target == source ||
      files[target].directory || files[target].read_only) {
    return CopyResult::kFailed;
  }
  if (Step("inplace-truncate " + target)) return CopyResult::kFailed;
  FakeFile& copy = files[target];
  copy.data.clear();
  if (Step("inplace-write " + target)) return CopyResult::kTargetLost;
  copy.data = files[source].data;
  if (Step("inplace-sync " + target)) return CopyResult::kTargetLost;
  copy.mode &= files[source].mode;
  return CopyResult::kCopied;
}

LockResult FakeSystem::LockForEditing(std::string_view name) {
  const std::string stored = Lookup(name);
  if (Step("lock " + NormalizeTypedPath(name))) return LockResult::kNotLocked;
  if (stored.empty() || files[stored].directory) return LockResult::kNotLocked;
  return locked_by_another ? LockResult::kHeldByAnother : LockResult::kLocked;
}

bool FakeSystem::TerminationPending() {
  if (signal_at_ns >= 0 && now_ns >= signal_at_ns) signal_came = true;
  return signal_came;
}

void FakeSystem::EndByTermination() {
  if (TerminationPending()) ended_by_termination = true;
}

void FakeSystem::Finish() {
  ++finish_calls;
  key_mode_at_finish = key_mode;
}

}  // namespace nicktool
