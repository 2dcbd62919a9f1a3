// SPDX-License-Identifier: MIT
// The console's rules over the seam, on the fake: output once the run ends
// by a signal, and the wait for any key.
#include "console/console_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_system.h"

namespace nicktool {
namespace {

// Each case makes two four-byte writes. With room for 2, the first write takes 2 of 4 and sets the
// dropping state, so the second never reaches the console and the only piece is 2. With room for
// exactly 4 nothing is dropped, so the second write still goes out.
TEST(EndingOutput, OnceEndingOnlyWhatTheReaderTakesAtOnceAndNothingAfter) {
  const struct {
    const char* what;
    bool ending;  // the signal has come before the first write
    // Room counts only once the run is ending: before that, Write uses the console's ordinary
    // write, so a room of 0 holds nothing back.
    std::optional<size_t> room;
    std::string shown;
    std::vector<size_t> pieces;
  } cases[] = {
      {"not ending: every byte, whatever the room",
       false,
       0,
       "abcdefgh",
       {4, 4}},
      {"ending, room for all", true, std::nullopt, "abcdefgh", {4, 4}},
      {"ending, room for the first piece whole: nothing dropped yet",
       true,
       4,
       "abcdefgh",
       {4, 4}},
      {"ending, room for part of the first: nothing after", true, 2, "ab", {2}},
      {"ending, no room", true, 0, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSystem fake;
    fake.room_at_once = c.room;
    fake.signal_came = c.ending;
    EndingOutput output(fake, fake);
    // The full size comes back even when bytes were dropped, so a caller can't tell from the
    // result.
    EXPECT_EQ(output.Write("abcd"), 4u);
    // The reader makes room: used where nothing was dropped, never after a
    // drop, so that what it got stays the output's start.
    if (fake.room_at_once) fake.room_at_once = *fake.room_at_once + 100;
    EXPECT_EQ(output.Write("efgh"), 4u);
    EXPECT_EQ(fake.output, c.shown);
    EXPECT_EQ(fake.output_pieces, c.pieces);
  }
}

// The first write goes out whole despite a room of 3, as no termination is pending yet. The second
// gets "res" out, 3 bytes of 10, which starts the dropping, and "more" is then left out.
TEST(EndingOutput, ASignalDuringTheOutputTurnsTheRestToWritesAtOnce) {
  FakeSystem fake;
  fake.room_at_once = 3;
  EndingOutput output(fake, fake);
  (void)output.Write("listing ");
  fake.signal_came = true;
  (void)output.Write("rest of it");
  (void)output.Write("more");
  EXPECT_EQ(fake.output, "listing res");
  EXPECT_TRUE(output.dropping());
}

// The times keys arrive, in milliseconds on the fake clock.
std::deque<FakeSystem::KeyEvent> KeysAt(std::vector<int64_t> ms,
                                        KeyPoll kind = KeyPoll::kKey) {
  std::deque<FakeSystem::KeyEvent> keys;
  for (int64_t at : ms) keys.push_back({at * 1'000'000, kind});
  return keys;
}

TEST(WaitForAnyKey, PausesDropsWhatWasTypedThenTakesOneKey) {
  const struct {
    const char* what;
    std::deque<FakeSystem::KeyEvent> keys;
    int64_t signal_ms;  // -1: none
    // An upper bound: a signal at 1000 ms may be seen only when the running 100 ms poll ends,
    // hence 1100. Likewise 300 is the 200 ms pause plus one poll.
    int64_t ends_by_ms;
    size_t keys_left;
  } cases[] = {
      {"a key typed before the pause ends and one after", KeysAt({150, 900}),
       -1, 900, 0},
      {"only keys typed during the pause: the operator's next key",
       KeysAt({0, 200}), -1, 300, 0},
      {"the next key is taken, not the one after", KeysAt({500, 700}), -1, 500,
       1},
      {"the input ends", KeysAt({400}, KeyPoll::kEndOfInput), -1, 400, 0},
      {"a termination signal ends the wait", KeysAt({60'000}), 1'000, 1'100, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSystem fake;
    fake.stdin_redirected = false;
    fake.keys = c.keys;
    // The -1 for no signal is passed on unscaled.
    fake.signal_at_ns = c.signal_ms < 0 ? -1 : c.signal_ms * 1'000'000;
    WaitForAnyKey({fake, fake, fake});
    EXPECT_EQ(fake.any_key_waits, 1);
    EXPECT_LE(fake.now_ns, c.ends_by_ms * 1'000'000);
    // A key already typed, such as the one at 150 ms, must not cut the pause short.
    EXPECT_GE(fake.now_ns, kAnyKeyPauseNs);
    EXPECT_EQ(fake.keys.size(), c.keys_left);
    EXPECT_EQ(fake.key_mode_entries, 1);
    EXPECT_FALSE(fake.key_mode);
  }
}

// Single keys are already on, so the wait's own BeginKeyPoll reports no switch and EndKeyPoll is
// skipped.
TEST(WaitForAnyKey, KeepsSingleKeysOnWhereTheyWereAndSkipsRedirectedInput) {
  FakeSystem fake;
  fake.stdin_redirected = false;
  fake.keys = KeysAt({500});
  (void)fake.BeginKeyPoll();
  WaitForAnyKey({fake, fake, fake});
  EXPECT_TRUE(fake.key_mode);
  EXPECT_TRUE(fake.keys.empty());

  FakeSystem redirected;
  redirected.keys = KeysAt({500});
  WaitForAnyKey({redirected, redirected, redirected});
  // Redirected input returns before the pause and the drop, so the clock stands still and the
  // queued key stays.
  EXPECT_EQ(redirected.any_key_waits, 0);
  EXPECT_EQ(redirected.now_ns, 0);
  EXPECT_EQ(redirected.keys.size(), 1u);
  EXPECT_EQ(redirected.key_mode_entries, 0);
}

}  // namespace
}  // namespace nicktool
