// SPDX-License-Identifier: MIT
// The contract of the facets beside the file system, written once and run
// on the real system's and on the fake's: a console whose reader takes
// only part of a write at once, the key poll on redirected input (a key,
// none, the end), and the clock (a pause, a continue after a stop).
//
// A stage type S provides, with standard output and input redirected to
// pipes (or the fake's) of its own:
//   S::kTakesPartAtOnce  WriteAtOnce takes only what the output takes at
//                        once; false where it is the plain write (Windows)
//   S::kPauseSlackNs     how much sooner than asked a pause may end, by the
//                        system's own count of time
//   S::kStops            the system stops and continues programs
//   Console& console(), Keyboard& keyboard(), Clock& clock()
//   void FillOutput()        the reader takes little or nothing more at once
//   std::string TakeOutput() what the reader got since it last took, the
//                            stage's own filler left out; there is room again
//   void Type(char byte)     a byte on the redirected input
//   void EndInput()          the redirected input ends
//   void StopAndContinue()   the process is continued as after a stop
#ifndef NICKTOOL_TESTS_CONTRACT_FACET_CONTRACT_H_
#define NICKTOOL_TESTS_CONTRACT_FACET_CONTRACT_H_

#include <cstdint>
#include <string>

#include "contract/contract_stage.h"

namespace nicktool {

template <typename Stage>
class FacetContract : public StageTest<Stage> {};

TYPED_TEST_SUITE_P(FacetContract);

TYPED_TEST_P(FacetContract, AWriteAtOnceTakesOnlyWhatTheReaderTakes) {
  auto& s = this->stage_;
  Console& console = s.console();
  EXPECT_TRUE(console.StdoutRedirected());
  EXPECT_EQ(console.LineWidth(), 80);
  EXPECT_EQ(console.Write("whole"), 5u);
  EXPECT_EQ(s.TakeOutput(), "whole");
  std::string listing;
  for (int i = 0; listing.size() < 10000; ++i) listing += std::to_string(i);
  if (!TypeParam::kTakesPartAtOnce) {
    // The stage's own answer: a write at once is the plain write.
    EXPECT_EQ(console.WriteAtOnce(listing), listing.size());
    EXPECT_EQ(s.TakeOutput(), listing);
    return;
  }
  s.FillOutput();
  const size_t taken = console.WriteAtOnce(listing);
  EXPECT_LT(taken, listing.size());
  // What it took reached the reader, and nothing else.
  EXPECT_EQ(s.TakeOutput(), listing.substr(0, taken));
  // With room again, the rest goes at once.
  EXPECT_EQ(console.WriteAtOnce(listing.substr(taken)), listing.size() - taken);
  EXPECT_EQ(s.TakeOutput(), listing.substr(taken));
}

TYPED_TEST_P(FacetContract, AKeyPollTellsAKeyNoKeyAndTheEndOfInput) {
  constexpr int64_t kWait = 10'000'000;
  auto& s = this->stage_;
  Keyboard& keyboard = s.keyboard();
  EXPECT_TRUE(keyboard.StdinRedirected());
  EXPECT_FALSE(keyboard.BeginKeyPoll());  // nothing to switch
  EXPECT_EQ(keyboard.PollKey(kWait), KeyPoll::kNone);
  s.Type('y');
  EXPECT_EQ(keyboard.PollKey(kWait), KeyPoll::kKey);
  EXPECT_EQ(keyboard.PollKey(kWait), KeyPoll::kNone);  // taken once
  // Each byte of redirected input is a key.
  s.Type('a');
  s.Type('b');
  EXPECT_EQ(keyboard.PollKey(kWait), KeyPoll::kKey);
  EXPECT_EQ(keyboard.PollKey(kWait), KeyPoll::kKey);
  s.EndInput();
  EXPECT_EQ(keyboard.PollKey(kWait), KeyPoll::kEndOfInput);
  keyboard.EndKeyPoll();
}

TYPED_TEST_P(FacetContract, TheClockGoesOnByAPauseAndTellsAContinueOnce) {
  constexpr int64_t kPause = 20'000'000;
  auto& s = this->stage_;
  Clock& clock = s.clock();
  EXPECT_FALSE(clock.ResumedSinceLastAsked());
  const int64_t before = clock.NowNs();
  clock.Pause(kPause);
  const int64_t after = clock.NowNs();
  EXPECT_GE(after - before, kPause - TypeParam::kPauseSlackNs);
  EXPECT_GE(clock.NowNs(), after);
  if (!TypeParam::kStops) {
    // The stage's own answer: never continued after a stop.
    EXPECT_FALSE(clock.ResumedSinceLastAsked());
    return;
  }
  s.StopAndContinue();
  EXPECT_TRUE(clock.ResumedSinceLastAsked());
  EXPECT_FALSE(clock.ResumedSinceLastAsked());
}

REGISTER_TYPED_TEST_SUITE_P(FacetContract,
                            AWriteAtOnceTakesOnlyWhatTheReaderTakes,
                            AKeyPollTellsAKeyNoKeyAndTheEndOfInput,
                            TheClockGoesOnByAPauseAndTellsAContinueOnce);

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_CONTRACT_FACET_CONTRACT_H_
