// SPDX-License-Identifier: MIT
// An in-memory System for tests: files held as byte strings, scripted keys,
// a clock that moves only when told or when the program waits, recorded
// output, and a failure injected at any chosen operation.
#ifndef NICKTOOL_TESTS_SUPPORT_FAKE_SYSTEM_H_
#define NICKTOOL_TESTS_SUPPORT_FAKE_SYSTEM_H_

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"

namespace nicktool {

class FakeSystem final : public System {
 public:
  struct FakeFile {
    std::string data;
    bool directory = false;
    bool read_only = false;
    unsigned mode = 0640;
  };
  struct KeyEvent {
    int64_t at_ns;  // the key arrives at this time on the fake clock
    KeyPoll kind;   // kKey, or kEndOfInput for redirected input ending
  };
  struct WriteRecord {
    std::string file;
    int64_t offset;
    std::string bytes;
  };

  FakeSystem() = default;

  // --- Setting the stage ---
  std::string command_line;
  // The length of a path handed over whole at its start; 0 for none.
  size_t whole_path = 0;
  bool stdout_redirected = true;
  bool stdin_redirected = true;
  int line_width = 80;
  bool utf8 = true;
  std::map<std::string, FakeFile> files;
  std::deque<KeyEvent> keys;
  int64_t now_ns = 0;
  // The 1-based number of the file, copy or lock operation that fails; 0
  // for none.
  int64_t fail_at = 0;
  // The copy cannot get its buffer.
  bool copy_out_of_memory = false;
  // The safe copy cannot put its temporary file in the target's place (the
  // rename is refused), so the copy is made in place.
  bool replace_refused = false;
  // Another run holds the editing lock.
  bool locked_by_another = false;
  // A termination signal comes as the operation of this 1-based number is
  // made (it still completes), or once the clock reaches `signal_at_ns`;
  // 0 and -1 for never.
  int64_t signal_at = 0;
  int64_t signal_at_ns = -1;

  // --- What the run did ---
  std::string output;
  // The size of each piece the output was written in, in order.
  std::vector<size_t> output_pieces;
  // The output already written when the first key poll was made, and when
  // the last wait for any key began.
  std::optional<std::string> output_at_first_poll;
  std::optional<std::string> output_at_any_key_wait;
  // Every file, copy and lock operation, in order, as "open USER.BBS rw",
  // "read USER.BBS 0 36", "write ...", "size ...", "sync ...", "close ...",
  // "copy-...", "inplace-...", "lock ...".
  std::vector<std::string> operations;
  std::vector<WriteRecord> writes;
  int open_handles = 0;
  bool key_mode = false;
  int key_mode_entries = 0;
  int any_key_waits = 0;
  int finish_calls = 0;
  // Whether the program left the keyboard in key mode when it finished.
  bool key_mode_at_finish = false;
  // Whether the keyboard was in key mode when the backup copy began.
  bool key_mode_at_copy = false;
  // The run ended by a pending termination signal (EndByTermination).
  bool ended_by_termination = false;
  bool signal_came = false;

  // Adds a regular file.
  void AddFile(const std::string& name, std::string data);

  RawCommandLine CommandLine() override { return {command_line, whole_path}; }
  bool StdoutRedirected() override { return stdout_redirected; }
  bool StdinRedirected() override { return stdin_redirected; }
  int LineWidth() override { return line_width; }
  bool ConsoleUtf8() override { return utf8; }
  void Write(std::string_view bytes) override {
    output.append(bytes);
    output_pieces.push_back(bytes.size());
  }
  void BeginKeyPoll() override;
  void EndKeyPoll() override { key_mode = false; }
  KeyPoll PollKey(int64_t wait_ns) override;
  void WaitForAnyKey() override;
  int64_t NowNs() override { return now_ns; }
  std::unique_ptr<File> Open(std::string_view name, OpenMode mode) override;
  std::optional<std::string> FindFile(std::string_view name) override;
  CopyResult CopyFile(std::string_view from, std::string_view to) override;
  CopyResult CopyFileInPlace(std::string_view from,
                             std::string_view to) override;
  LockResult LockForEditing(std::string_view name) override;
  bool TerminationPending() override;
  void EndByTermination() override;
  void Finish() override;

  // Counts one operation; true when it is the one chosen to fail.
  bool Step(std::string description);
  // The stored name a typed name refers to: trailing blanks dropped,
  // backslashes read as slashes, an exact match first, then the one that
  // differs only in ASCII case. Empty when none exists, or when several
  // differ only in case.
  std::string Lookup(std::string_view typed) const;
  // The name a new file for `typed` gets: an existing one that matches, else
  // the name as written.
  std::string NameForCreate(std::string_view typed) const;
};

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_FAKE_SYSTEM_H_
