// SPDX-License-Identifier: MIT
// How the fake file system's operations are answered: each file and
// directory operation of its handles logged in order (OpKind, fake_log.h)
// and answered as the test decided (made, failed, refused, cut short or
// left waiting), with the error number a failure carries.
#ifndef NICKTOOL_TESTS_SUPPORT_FAKE_ANSWERS_H_
#define NICKTOOL_TESTS_SUPPORT_FAKE_ANSWERS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/io_result.h"
#include "support/fake_log.h"

namespace nicktool {

class FakeAnswers {
 public:
  FakeAnswers() = default;
  FakeAnswers(const FakeAnswers&) = delete;
  FakeAnswers& operator=(const FakeAnswers&) = delete;

  // Runs as the operation of this 1-based number `step` is made, before
  // it; for changing the stage under the run (FakeSystem::at_step).
  std::function<void(int64_t step)> before_step;
  // Decides the answer to each operation as it is made (after `at_step`),
  // and the error number a failure carries; null, or kMade, for one made as
  // a working system would. The helpers below add to it; a later one
  // decides first for what it names.
  std::function<Reply(const Op&)> answer;
  // Answers `answer` to every operation of `kind` on `name` (a stored name
  // or its start; empty for any): Refuse(OpKind::kCreate) for a directory
  // that refuses new files, kRename for renames refused (the name became a
  // directory, say), kRemove for an append-only directory, kDirSync for a
  // directory held only to be passed through, kSyncFs for a file system
  // that cannot be synced, kCopyAcl for one that keeps no access lists,
  // kAsFile for no /proc to reopen files from their entries by, kMount for
  // no /proc to read the mount table from (the mount's id is still told),
  // kLock for another run holding the editing lock. A failure carries the
  // error number `code`, or where it is 0 the answer's own (Reply).
  void When(OpKind kind, Answer answer, std::string name = "",
            int64_t code = 0);
  void Refuse(OpKind kind, std::string name = "") {
    When(kind, Answer::kRefused, std::move(name));
  }
  // The operation of this 1-based number fails, writes short, or waits, its
  // failure carrying `code` as When's does.
  void AnswerAt(int64_t step, Answer answer, int64_t code = 0);
  void FailAt(int64_t step, int64_t code = 0) {
    AnswerAt(step, Answer::kFailed, code);
  }
  void ShortAt(int64_t step) { AnswerAt(step, Answer::kShort); }
  void WaitAt(int64_t step) { AnswerAt(step, Answer::kWaits); }
  // The file and directory operations of OpKind, in order, as they were
  // made (each `step` its 1-based number); the questions tests ask of it
  // are in fake_log.h.
  std::vector<Op> log;

  // The error of the operation answered last, answered `answer` (not
  // kMade): the call `op`, on `path` (a directory's call), with the error
  // number the answer carries, else `code`, else the answer's own (Reply).
  IoError Failure(IoOp op, Answer answer, std::string_view path = {},
                  int64_t code = 0) const;

 protected:
  // Logs `op` as the next operation, numbering its `step`; the number.
  int64_t Log(Op& op) {
    op.step = static_cast<int64_t>(log.size()) + 1;
    log.push_back(op);
    return op.step;
  }
  // How the logged `op` is answered, as `answer` decides.
  Answer Decide(const Op& op);
  // kFailed, with the answer's own error, whatever `answer` says (for an
  // operation the system cannot make at all).
  Answer Unanswered() {
    last_code_ = 0;
    return Answer::kFailed;
  }

 private:
  // The error number the answer to the last operation carries; 0 for the
  // answer's own.
  int64_t last_code_ = 0;
};

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_FAKE_ANSWERS_H_
