// SPDX-License-Identifier: MIT
// The in-memory System used by the tests: its stage, its entries by name
// and identity, the keyboard and the clock.
#include "support/fake_system.h"

#include <algorithm>
#include <cerrno>
#include <set>

#include "platform/command_arguments.h"
#include "support/fake_disk.h"
#include "support/fake_files.h"

namespace nicktool {

FakeSystem::FakeFile FakeSystem::DirectoryOf(int64_t owner,
                                             bool others_may_write) {
  // `mode` and `others_may_write` are set together from one argument, so they agree at the start.
  // The group keeps FakeFile's default.
  FakeFile directory;
  directory.directory = true;
  directory.mode = others_may_write ? 01777 : 0755;
  directory.owner = owner;
  directory.others_may_write = others_may_write;
  return directory;
}

FakeSystem::FakeFile FakeSystem::OwnedDirectory(int64_t owner, int64_t group,
                                                unsigned mode) {
  // Replaces the mode that DirectoryOf chose, but not `others_may_write`, which stays false even
  // when `mode` lets others write.
  FakeFile directory = DirectoryOf(owner);
  directory.group = group;
  directory.mode = mode;
  return directory;
}

FakeSystem::FakeFile FakeSystem::OwnedFile(int64_t owner, int64_t group,
                                           unsigned mode, std::string data) {
  // The identity is not set here; IdOf gives one when the entry is first asked for.
  FakeFile file;
  file.data = std::move(data);
  file.owner = owner;
  file.group = group;
  file.mode = mode;
  return file;
}

FakeSystem::FakeFile FakeSystem::LinkTo(std::string target, int64_t owner) {
  FakeFile link;
  // Other methods tell a link by this field not being empty, so `target` must name something.
  link.link = std::move(target);
  link.owner = owner;
  link.mode = 0777;
  return link;
}

FakeSystem::FakeFile FakeSystem::SpecialOf(int64_t owner) {
  FakeFile special;
  special.special = true;
  special.owner = owner;
  special.mode = 0666;
  return special;
}

void FakeSystem::Exchange(const std::string& a, const std::string& b) {
  // Matches the name itself or anything below it; the added slash keeps "ab" from counting as
  // below "a".
  const auto moved = [](const std::string& name, const std::string& from,
                        const std::string& to) -> std::optional<std::string> {
    if (name == from) return to;
    if (name.starts_with(from + "/")) return to + name.substr(from.size());
    return std::nullopt;
  };
  // Entries go into a new map so that both sides change places at once; moved one by one, the
  // first would overwrite the second.
  std::map<std::string, FakeFile> exchanged;
  for (auto& [name, file] : files) {
    std::optional<std::string> to = moved(name, a, b);
    if (!to) to = moved(name, b, a);
    exchanged[to.value_or(name)] = std::move(file);
  }
  files = std::move(exchanged);
}

std::string FakeSystem::DirectoryNamed(uint64_t id) const {
  for (const auto& [name, file] : files) {
    if (file.directory && file.id == id) return name;
  }
  return "";
}

void FakeSystem::AddFile(const std::string& name, std::string data) {
  FakeFile file;
  file.data = std::move(data);
  files[name] = file;
}

void FakeSystem::ReplaceFile(const std::string& name, std::string data) {
  // Copies the old file away before its entry is overwritten, so handles that hold its identity
  // still find its data through EntriesOf.
  Orphan(name);
  FakeFile file = files.count(name) != 0 ? files[name] : FakeFile{};
  file.data = std::move(data);
  file.id = next_id_++;
  files[name] = file;
}

std::unique_ptr<File> FakeSystem::Open(const std::string& name, OpenMode mode) {
  // Starts at the current directory, whose stored name is empty. A failed open comes back as null,
  // and its error is dropped.
  return MakeFakeDirectory(*this, "")->OpenFile(name, mode).value_or(nullptr);
}

std::vector<std::string> FakeSystem::OtherFiles(
    const std::vector<std::string>& keep) const {
  std::vector<std::string> left;
  for (const auto& [name, file] : files) {
    if (file.directory ||
        std::find(keep.begin(), keep.end(), name) != keep.end()) {
      continue;
    }
    left.push_back(name);
  }
  return left;
}

void FakeSystem::When(OpKind kind, Answer given, std::string name,
                      int64_t code) {
  // Wraps the rule set before, so the newest one is asked first and older ones answer what it does
  // not match. Names match by prefix, as in Matches, and an empty name covers every operation of
  // the kind.
  answer = [earlier = std::move(answer), kind, given, name = std::move(name),
            code](const Op& op) {
    if (Matches(op, kind, name)) return Reply{given, code};
    return earlier ? earlier(op) : Reply{};
  };
}

void FakeSystem::AnswerAt(int64_t step, Answer given, int64_t code) {
  // Relies on Step numbering the operation before it asks for the answer. Added after When, this
  // takes precedence at its step and leaves the others to the earlier rules.
  answer = [earlier = std::move(answer), step, given, code](const Op& op) {
    if (op.step == step) return Reply{given, code};
    return earlier ? earlier(op) : Reply{};
  };
}

Answer FakeSystem::Step(Op op) {
  // The disk starts with the first operation, and must exist before the crash below uses it.
  if (!disk_) StartDisk();
  op.step = static_cast<int64_t>(log.size()) + 1;
  const int64_t number = op.step;
  // Logged before anything can fail, so failed operations are in the log too, and the next step's
  // number follows from its size.
  log.push_back(op);
  if (crash_at == number) disk_->Crash(files);
  // The hook runs after the operation is logged but before it is answered, so what it changes,
  // `answer` included, already holds for this operation.
  if (auto hook = at_step.find(number); hook != at_step.end()) {
    hook->second(*this);
  }
  if (signal_at == number) signal_came = true;
  // Cleared for each operation, so an error number scripted for an earlier one does not reach
  // Failure.
  last_code_ = 0;
  // From the crash on, operations fail before any scripted answer is asked, so no rule can make
  // one succeed. A `crash_at` of 0 means no crash.
  if (crash_at > 0 && number >= crash_at) return Answer::kFailed;
  // Calling an empty function would throw.
  if (!answer) return Answer::kMade;
  const Reply reply = answer(op);
  last_code_ = reply.code;
  return reply.answer;
}

IoError FakeSystem::Failure(IoOp op, Answer given, std::string_view path,
                            int64_t code) const {
  // A scripted number wins over the caller's, and the caller's over the default. A refusal with
  // neither gives EACCES, and any other failure EIO. It reads what the last Step left, so it must
  // be called before another operation is made.
  if (last_code_ != 0) code = last_code_;
  if (code == 0) code = given == Answer::kRefused ? EACCES : EIO;
  return IoError{.op = op, .code = code, .path = std::string(path)};
}

const FakeSystem::FakeFile* FakeSystem::Entry(const std::string& name) {
  if (auto it = files.find(name); it != files.end()) return &it->second;
  // One shared entry stands for directories that are implied but not stored, so the pointer
  // returned stays valid.
  static const FakeFile kDirectory = [] {
    FakeFile d;
    d.directory = true;
    d.mode = 0755;
    d.owner = 0;  // the system's own directories
    d.group = 0;
    return d;
  }();
  if (name.empty() || name == "/") return &kDirectory;
  const std::string prefix = name + "/";
  auto it = files.lower_bound(prefix);
  // lower_bound gives the first name at or after "dir/"; if that does not begin with the prefix,
  // nothing is stored below the directory.
  if (it != files.end() && it->first.compare(0, prefix.size(), prefix) == 0) {
    return &kDirectory;
  }
  return nullptr;
}

MountFacts FakeSystem::MountOf(const std::string& name, uint64_t volume) {
  const Answer answer = Step({.kind = OpKind::kMount, .name = name});
  MountFacts facts;
  // A refusal still tells which volume it is but leaves the mount table unread; other failures
  // leave the facts at their defaults.
  if (answer == Answer::kRefused) facts.id = volume;
  if (answer != Answer::kMade) return facts;
  facts.table = MountTable::kRead;
  facts.id = volume;
  if (auto it = fuse_mounts.find(volume); it != fuse_mounts.end()) {
    facts.fuse_mounter = it->second;
  }
  return facts;
}

std::string FakeSystem::Resolve(const std::string& name) {
  std::string at = name;
  // The limit ends circles of links. Seven links in a row still resolve; an eighth gives the empty
  // name.
  for (int hops = 0; hops < 8; ++hops) {
    auto it = files.find(at);
    if (it == files.end() || it->second.link.empty()) return at;
    at = it->second.link;
  }
  return "";
}

uint64_t FakeSystem::IdOf(const std::string& name) {
  auto it = files.find(name);
  if (it == files.end()) return 0;  // an implied directory
  // Given on first request and then kept, so later calls for the same entry agree.
  if (it->second.id == 0) it->second.id = next_id_++;
  return it->second.id;
}

void FakeSystem::FileFactsOf(uint64_t id, EntryInfo* info) {
  const std::vector<FakeFile*> names = EntriesOf(id);
  // The link count is the number of entries found. With none, it is 0 and the remaining facts are
  // left as the caller had them. Otherwise owner, group and mode come from the first name.
  info->links = names.size();
  if (names.empty()) return;
  info->owner = names.front()->owner;
  info->group = names.front()->group;
  ModeFactsOf(names.front()->mode, info);
}

FakeSystem::operator System() {
  RawCommandLine raw;
  raw.text = command_line;
  raw.whole_path = whole_path;
  // Works on the copy in `raw`, so `command_line` stays as the test set it and the conversion can
  // be made again. With `whole_path` set, the text is passed on uncut.
  if (whole_path == 0) TakeLeadingOptionWords(&raw.text, &raw.leading);
  // This one object serves as all five parts of the System, so they share its log, clock and
  // entries.
  return {*this, *this, *this, *this, *this, raw};
}

void FakeSystem::ModeFactsOf(unsigned mode, EntryInfo* info) {
  // Splits the mode as stat reports it: 01777 gives permissions 0777 with `sticky` true. The
  // set-user-ID bit is not carried over.
  info->mode = mode & 0777;
  info->sticky = (mode & 01000) != 0;
  info->set_group_id = (mode & 02000) != 0;
}

std::optional<std::vector<int64_t>> FakeSystem::MembersOf(int64_t group) {
  // An unlisted group gives no value, which differs from an empty list: that one says the group is
  // known and has no members. The check comes first, so it holds even if users are recorded in the
  // group.
  if (std::find(unlisted_groups.begin(), unlisted_groups.end(), group) !=
      unlisted_groups.end()) {
    return std::nullopt;
  }
  std::vector<int64_t> members;
  for (const auto& [user, of] : groups) {
    if (std::find(of.begin(), of.end(), group) != of.end()) {
      members.push_back(user);
    }
  }
  return members;
}

std::vector<FakeSystem::FakeFile*> FakeSystem::EntriesOf(uint64_t id) {
  std::vector<FakeFile*> found;
  for (auto& [name, file] : files) {
    // Gives unnumbered files an identity before comparing, so that asking for 0 does not match
    // them.
    if (file.id == 0 && file.link.empty() && !file.directory) IdOf(name);
    if (file.id == id && file.link.empty()) found.push_back(&file);
  }
  if (found.empty()) {
    if (auto it = orphans_.find(id); it != orphans_.end()) {
      found.push_back(&it->second);
    }
  }
  return found;
}

std::string* FakeSystem::DataOf(uint64_t id) {
  std::vector<FakeFile*> names = EntriesOf(id);
  // Points into the stored entry and changes that one name alone; SetData and PutData keep the
  // hard links alike.
  return names.empty() ? nullptr : &names.front()->data;
}

void FakeSystem::SetData(uint64_t id, const std::string& data) {
  for (FakeFile* file : EntriesOf(id)) file->data = data;
}

void FakeSystem::PutData(uint64_t id, int64_t offset, std::string_view bytes) {
  const std::vector<FakeFile*> names = EntriesOf(id);
  if (names.empty()) return;
  std::string& data = names.front()->data;
  const auto at = static_cast<size_t>(offset);
  // Grows the data with zero bytes up to the end of the write, so the replace below stays in range
  // even when `offset` lies past the old end.
  if (data.size() < at + bytes.size()) data.resize(at + bytes.size(), '\0');
  data.replace(at, bytes.size(), bytes);
  // The first name was changed in place; the other hard links then get the same data.
  for (FakeFile* other : names) {
    if (other != names.front()) other->data = data;
  }
}

void FakeSystem::Orphan(const std::string& name) {
  auto it = files.find(name);
  if (it == files.end() || !it->second.link.empty() || it->second.directory) {
    return;
  }
  const uint64_t id = IdOf(name);
  int names = 0;
  for (const auto& [other, file] : files) names += file.id == id;
  // A count of 1 means `name` is the last one. Links and directories have returned above, as no
  // data is kept for them.
  if (names == 1) orphans_[id] = it->second;
}

void FakeSystem::Take(std::string_view bytes) {
  // Hooks are keyed by how many pieces came before, so 0 is the first piece. The hook runs before
  // the bytes are added and sees the output without them.
  if (auto hook = at_output_piece.find(output_pieces.size());
      hook != at_output_piece.end()) {
    hook->second(*this);
  }
  output.append(bytes);
  output_pieces.push_back(bytes.size());
}

size_t FakeSystem::WriteAtOnce(std::string_view bytes) {
  size_t taken = bytes.size();
  // Without a value, everything is taken. With room for 10, a write of 25 takes 10 and the next
  // takes 0 until the room is raised.
  if (room_at_once) {
    taken = std::min(taken, *room_at_once);
    *room_at_once -= taken;
  }
  // When nothing fits, no piece is recorded and no hook runs.
  if (taken > 0) Take(bytes.substr(0, taken));
  return taken;
}

bool FakeSystem::BeginKeyPoll() {
  if (stdin_redirected) return false;
  const bool was_on = key_mode;
  key_mode = true;
  ++key_mode_entries;
  // True when this call turned key mode on, so a nested caller can tell that it was on already.
  // `key_mode_entries` counts both cases, but not calls with redirected input.
  return !was_on;
}

KeyPoll FakeSystem::PollKey(int64_t wait_ns) {
  // Kept from the first poll alone, to show what had been written before the program first looked
  // for a key.
  if (!output_at_first_poll) output_at_first_poll = output;
  // Once the program has waited for any key, an empty script answers with a key at once, without
  // moving the clock, so that the wait ends.
  if (keys.empty() && any_key_waits > 0) return KeyPoll::kKey;
  if (!keys.empty() && keys.front().at_ns <= now_ns + wait_ns) {
    // The clock moves to the key's time, but not back for a key already due. At 100 with a wait of
    // 50, a key at 130 is returned at 130; one at 151 is left, and the clock stops at 150.
    now_ns = std::max(now_ns, keys.front().at_ns);
    const KeyPoll kind = keys.front().kind;
    keys.pop_front();
    return kind;
  }
  now_ns += wait_ns;
  return KeyPoll::kNone;
}

void FakeSystem::DropTypedAhead() {
  // From here on PollKey supplies a key when the script has run out. Keys due by now are dropped,
  // while later ones stay to be polled.
  ++any_key_waits;
  output_at_any_key_wait = output;
  while (!keys.empty() && keys.front().at_ns <= now_ns) keys.pop_front();
}

Result<std::unique_ptr<Directory>> FakeSystem::OpenStart(
    std::string_view path, std::string_view* rest) {
  if (windows) return OpenWindowsStart(path, rest);
  const bool absolute = !path.empty() && path.front() == '/';
  *rest = absolute ? path.substr(1) : path;
  // `*rest` is set before this step, so it holds even when the start fails. It is a view into
  // `path`: "/a/b" starts at "/" and leaves "a/b", and a relative path is left whole.
  if (const Answer given =
          Step({.kind = OpKind::kStart, .name = absolute ? "/" : "."});
      given != Answer::kMade) {
    return Failure(IoOp::kOpenStart, given, path);
  }
  return MakeFakeDirectory(*this, absolute ? "/" : "");
}

bool FakeSystem::ResumedSinceLastAsked() {
  // Looks at the first stop alone, so stops must be listed in order of time. A stop at 100 for 50,
  // asked about at 120, moves the clock to 170 and is used up.
  if (stops.empty() || now_ns < stops.front().first) return false;
  now_ns += stops.front().second;
  stops.pop_front();
  return true;
}

bool FakeSystem::TerminationPending() {
  // Once the signal has come it stays pending, whether the clock or Step brought it.
  if (signal_at_ns >= 0 && now_ns >= signal_at_ns) signal_came = true;
  return signal_came;
}

IoError FakeSystem::WaitForTermination() {
  // Skips the clock to the signal's time instead of waiting. With no signal set by time or already
  // come, the read fails as an ordinary error, so a test cannot hang here.
  if (signal_at_ns >= 0) now_ns = std::max(now_ns, signal_at_ns);
  if (!TerminationPending()) return Failure(IoOp::kRead, Answer::kFailed);
  return IoError{
      .op = IoOp::kRead, .fault = IoFault::kEndedBySignal, .code = EINTR};
}

void FakeSystem::EndByTermination() {
  // Without a pending signal this does nothing, so the flag records a real end by signal.
  if (TerminationPending()) ended_by_termination = true;
}

void FakeSystem::Finish() {
  ++finish_calls;
  // Taken at this moment because `key_mode` may change later; after several calls it holds the
  // last one's value.
  key_mode_at_finish = key_mode;
}

}  // namespace nicktool
