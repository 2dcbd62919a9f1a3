// SPDX-License-Identifier: MIT
// The fake console's output and the fake keyboard's scripted keys.
#include "support/fake_console.h"

#include <algorithm>

namespace nicktool {

void FakeConsole::Take(std::string_view bytes) {
  // The hook runs before anything is appended, so it sees the output without this piece, and the
  // count so far is the piece's 0-based number.
  if (before_piece) before_piece(output_pieces.size());
  output.append(bytes);
  output_pieces.push_back(bytes.size());
}

size_t FakeConsole::Write(std::string_view bytes) {
  Take(bytes);
  return bytes.size();
}

size_t FakeConsole::WriteAtOnce(std::string_view bytes) {
  size_t taken = bytes.size();
  // The room is used up across calls: with 10 bytes of room, two writes of 6 take 6 and then 4,
  // and a third takes 0 and records no piece.
  if (room_at_once) {
    taken = std::min(taken, *room_at_once);
    *room_at_once -= taken;
  }
  if (taken > 0) Take(bytes.substr(0, taken));
  return taken;
}

// True just where this call turned key mode on; a call while it is on still counts as an entry.
bool FakeKeyboard::BeginKeyPoll() {
  if (stdin_redirected) return false;
  const bool was_on = key_mode;
  key_mode = true;
  ++key_mode_entries;
  return !was_on;
}

KeyPoll FakeKeyboard::PollKey(int64_t wait_ns) {
  if (!output_at_first_poll) output_at_first_poll = console_.output;
  if (keys.empty() && any_key_waits > 0) return KeyPoll::kKey;
  int64_t& now = clock_.now_ns;
  // At time 100 with a wait of 50, a key due at 130 moves the clock to 130, one due at 90 leaves
  // it at 100, and one due at 200 stays queued while the clock goes to 150. Just the front is
  // looked at, so keys must be scripted in time order.
  if (!keys.empty() && keys.front().at_ns <= now + wait_ns) {
    now = std::max(now, keys.front().at_ns);
    const KeyPoll kind = keys.front().kind;
    keys.pop_front();
    return kind;
  }
  now += wait_ns;
  return KeyPoll::kNone;
}

void FakeKeyboard::DropTypedAhead() {
  ++any_key_waits;
  output_at_any_key_wait = console_.output;
  while (!keys.empty() && keys.front().at_ns <= clock_.now_ns) {
    keys.pop_front();
  }
}

}  // namespace nicktool
