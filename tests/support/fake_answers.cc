// SPDX-License-Identifier: MIT
// The fake's answers: the test's choices put together, a later one
// deciding first for what it names, and the error a failure carries.
#include "support/fake_answers.h"

#include <cerrno>
#include <string>
#include <utility>

namespace nicktool {

void FakeAnswers::When(OpKind kind, Answer given, std::string name,
                       int64_t code) {
  answer = [earlier = std::move(answer), kind, given, name = std::move(name),
            code](const Op& op) {
    if (Matches(op, kind, name)) return Reply{given, code};
    return earlier ? earlier(op) : Reply{};
  };
}

void FakeAnswers::AnswerAt(int64_t step, Answer given, int64_t code) {
  answer = [earlier = std::move(answer), step, given, code](const Op& op) {
    if (op.step == step) return Reply{given, code};
    return earlier ? earlier(op) : Reply{};
  };
}

IoError FakeAnswers::Failure(IoOp op, Answer given, std::string_view path,
                             int64_t code) const {
  if (last_code_ != 0) code = last_code_;
  if (code == 0) code = given == Answer::kRefused ? EACCES : EIO;
  return IoError{.op = op, .code = code, .path = std::string(path)};
}

Answer FakeAnswers::Decide(const Op& op) {
  last_code_ = 0;
  if (!answer) return Answer::kMade;
  const Reply reply = answer(op);
  last_code_ = reply.code;
  return reply.answer;
}

}  // namespace nicktool
