// SPDX-License-Identifier: MIT
// The real binary in "-SW" with nothing to stall it (its output goes to
// /dev/null), while a board process gives records new aliases: each record
// the board wrote before the run read it again for its line is swapped from
// the board's alias, never from the one the run's block held. The loss
// rate is printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "core/user_record.h"
#include "support/record_builder.h"
#include "support/spawn.h"
#include "support/subprocess.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

// Enough records that the run takes a while (a few tenths of a second
// natively, seconds under an emulator), each with an alias to swap.
constexpr int kRecords = 40'000;
constexpr size_t kRecord = 180;
// How far ahead of the first record not yet swapped the board writes: past
// the few records the run may be dealing with as the board looks, and
// within the records the run holds in its block (256 KiB, 1456 records) or
// in what its output takes before it is flushed (about 800 lines).
constexpr int kNearest = 16;
constexpr int kFarthest = 800;

std::string BoardAlias(int i) { return "NEW " + std::to_string(i); }

// What the board shares with the test: the records it wrote, and how many.
struct BoardLog {
  int64_t writes = 0;
  char written[kRecords] = {};
};

// The board: a child process that follows the run through the file. Each
// time the first record not yet swapped (its name no longer starts with
// "USER") has moved on, it gives one record ahead of it, at a distance from
// `distances` and never the same record twice, the alias BoardAlias; it
// starts once the run has swapped record 0 and ends once the run has
// swapped the last record or `stop` can be read. Only system calls are made
// in the child, on memory made before the fork.
class Board final {
 public:
  Board(const std::string& path, const std::vector<int>& distances,
        const std::vector<std::string>& aliases, int stop) {
    void* shared = mmap(nullptr, sizeof(BoardLog), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return;
    log_ = new (shared) BoardLog();
    const int fd = open(path.c_str(), O_RDWR);
    if (fd < 0) return;
    pid_ = fork();
    if (pid_ == 0) _exit(Follow(fd, distances, aliases, stop, *log_));
    close(fd);
  }
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;
  ~Board() {
    if (pid_ > 0) KillChild(pid_);
    if (log_ != nullptr) munmap(log_, sizeof(BoardLog));
  }

  // Waits for the board's end: true when it ended as it should.
  bool Finish() {
    if (pid_ <= 0) return false;
    const ChildEnd end = *WaitForChild(pid_);
    pid_ = -1;
    return end.exit_status == 0;
  }
  const BoardLog* log() const { return log_; }

 private:
  static int Follow(int fd, const std::vector<int>& distances,
                    const std::vector<std::string>& aliases, int stop,
                    BoardLog& log) {
    const auto stopped = [stop] {
      struct pollfd p = {.fd = stop, .events = POLLIN, .revents = 0};
      return poll(&p, 1, 0) != 0;
    };
    const auto swapped = [fd](int record) {
      char first = 'U';
      if (pread(fd, &first, 1, static_cast<off_t>(record * kRecord)) != 1) {
        return false;
      }
      return first != 'U';
    };
    while (!swapped(0)) {
      if (stopped()) return 0;
    }
    int run_at = 0;  // the first record not yet swapped
    size_t next = 0;
    while (next < distances.size()) {
      const int before = run_at;
      while (run_at < kRecords && swapped(run_at)) ++run_at;
      if (run_at == kRecords) return 0;
      if (run_at == before) {
        if (stopped()) return 0;
        continue;
      }
      const int target = run_at + distances[next++];
      if (target >= kRecords || log.written[target] != 0) continue;
      const std::string& alias = aliases[static_cast<size_t>(target)];
      const off_t at = static_cast<off_t>(target * kRecord + kAliasOffset);
      if (pwrite(fd, alias.data(), alias.size(), at) !=
          static_cast<ssize_t>(alias.size())) {
        return 3;
      }
      log.written[target] = 1;
      ++log.writes;
    }
    return 0;
  }

  pid_t pid_ = -1;
  BoardLog* log_ = nullptr;
};

TEST(BoardWritesTest, AnAliasTheBoardWritesBeforeTheRecordIsReadIsSwappedIn) {
  const std::string original = PatternedUserFile(
      {.count = kRecords, .other_every = 1, .other_prefix = "OLD "});
  TempDir dir;
  const std::string path = dir.Join("USER.BBS");
  WriteFileBytes(path, original);
  std::mt19937 random(20260104);
  std::uniform_int_distribution<int> distance(kNearest, kFarthest);
  std::vector<int> distances(kRecords);
  for (int& d : distances) d = distance(random);
  std::vector<std::string> aliases;
  for (int i = 0; i < kRecords; ++i) {
    aliases.push_back(BuildField(BoardAlias(i), kAliasWidth));
  }
  int stop[2];
  ASSERT_EQ(pipe(stop), 0);
  const int null = open("/dev/null", O_RDWR);
  ASSERT_GE(null, 0);
  Board board(path, distances, aliases, stop[0]);
  ASSERT_NE(board.log(), nullptr);

  const pid_t run = SpawnChild(
      [] {
        std::vector<std::string> words = NicktoolCommand();
        words.insert(words.end(), {"USER.BBS", "-SW"});
        return words;
      }(),
      std::nullopt,
      [&] {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        return EnterDirectory(dir.path());
      });
  ASSERT_GT(run, 0);
  const ChildEnd end = *WaitForChild(run);
  ASSERT_EQ(write(stop[1], "x", 1), 1);
  EXPECT_TRUE(board.Finish());
  close(stop[0]);
  close(stop[1]);
  close(null);
  EXPECT_EQ(end.exit_status, 0);

  // Each record the board wrote is swapped from the board's alias, or holds
  // it as its alias where the board wrote after the run's swap; else the
  // board's write was lost.
  const std::string after = ReadFileBytes(path);
  ASSERT_EQ(after.size(), original.size());
  const BoardLog& log = *board.log();
  int64_t lost = 0;
  int unswapped = 0;
  for (int i = 0; i < kRecords; ++i) {
    const std::string record = after.substr(i * kRecord, kRecord);
    unswapped += record.starts_with("USER ");
    if (log.written[i] == 0) continue;
    const std::string alias = BuildField(BoardAlias(i), kAliasWidth);
    const bool swapped_in =
        record.compare(kNameOffset, kAliasWidth, alias) == 0;
    const bool written_after = record.compare(kAliasOffset, kAliasWriteWidth,
                                              alias, 0, kAliasWriteWidth) == 0;
    lost += !swapped_in && !written_after;
  }
  EXPECT_EQ(unswapped, 0);
  std::cout << "The board wrote " << log.writes << " aliases during the run; "
            << lost << " lost (a rate of "
            << static_cast<double>(lost) / static_cast<double>(log.writes)
            << ")\n";
  // The board kept up with the run, so that the rate means something. How
  // far it keeps up is the scheduler's choice (460 writes were seen on a
  // loaded machine, some thousands on an idle one); below 10,000 writes the
  // bound on the rate asks for no loss at all.
  EXPECT_GT(log.writes, 100);
  EXPECT_LT(lost * 10'000, log.writes);
}

}  // namespace
}  // namespace nicktool
