// SPDX-License-Identifier: MIT
// Whole-program tests of the user file scan on the in-memory system: every
// working option on one mixed file (listing, writes, closing line), the
// closing lines when little or nothing is found, the failure trap and its
// message layout, and the walk's end on a record it cannot step past.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/run.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/record_builder.h"

namespace nicktool {
namespace {

using Writes = std::vector<FakeSystem::WriteRecord>;

constexpr char kUserFile[] = "USER.BBS";

const std::string kNul20(20, '\0');

std::string Blanks(size_t n) { return std::string(n, ' '); }

// `line` with `end` ("cleared." or "swapped.") put before its line end.
std::string WithEnd(std::string line, const std::string& end) {
  return line.insert(line.size() - 2, end);
}

std::string Apply(std::string data, const Writes& writes) {
  for (const auto& w : writes) {
    if (data.size() < w.offset + w.bytes.size()) {
      data.resize(w.offset + w.bytes.size(), '\0');
    }
    data.replace(w.offset, w.bytes.size(), w.bytes);
  }
  return data;
}

void ExpectSameWrites(const Writes& actual, const Writes& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("write " + std::to_string(i));
    EXPECT_EQ(actual[i].file, kUserFile);
    EXPECT_EQ(actual[i].offset, expected[i].offset);
    EXPECT_EQ(actual[i].bytes, expected[i].bytes);
  }
}

struct ScanRun {
  FakeSystem fake;
  std::string original;

  ScanRun(const std::string& data, const std::string& code) : original(data) {
    fake.command_line = std::string(kUserFile) + " " + code;
    // A terminal keyboard on which no key comes, so the clear-all window
    // runs out on the fake clock and the scan goes ahead.
    fake.stdin_redirected = false;
    fake.AddFile(kUserFile, data);
    EXPECT_EQ(RunProgram(fake), 0);
    EXPECT_EQ(fake.open_handles, 0);
    EXPECT_FALSE(fake.key_mode_at_finish);
  }
  std::string after_banner() const { return AfterBanner(fake.output); }
  const std::string& user_file() { return fake.files[kUserFile].data; }
};

// --- One mixed file under every working option -----------------------------

// Offsets of the records with an alias in the mixed file (NOBODY at 380 and
// OLD TIMER at 560 have none). The second record is 200 bytes long, so the
// walk must follow each record's own size byte.
constexpr int64_t kJohn = 0, kMary = 180, kJane = 740, kFull = 920,
                  kAlex = 1100, kMixedEnd = 1280;

const std::string kFullName = "NAME THAT FILLS ALL THIRTY-SIX BYTES";
const std::string kFullAlias = "TWENTY-ONE BYTE ALIAS";

// JOHN DOE's fields hold leftovers after their NUL bytes, which the listing
// must not show and a swap must carry along.
std::string JohnName() {
  return "JOHN DOE" + std::string(1, '\0') + std::string(27, 'n');
}
std::string JohnAlias() {
  return "JD" + std::string(1, '\0') + std::string(18, 'a');
}

std::string MixedUserFile() {
  std::string john = BuildRecord({.name = "JOHN DOE", .alias = "JD"});
  john.replace(0, 36, JohnName());
  john.replace(72, 21, JohnAlias());
  const std::string data =
      john +
      BuildRecord({.name = "MARY ROE",
                   .alias = "MARY ROE",
                   .size = 10,
                   .filler = '#'}) +
      BuildRecord({.name = "NOBODY", .alias = ""}) +
      BuildRecord({.name = "OLD TIMER", .alias = "\x14GONE"}) +
      BuildRecord({.name = "JANE ROE", .alias = "jane roe"}) +
      BuildRecord({.name = kFullName, .alias = kFullAlias, .filler = '+'}) +
      BuildRecord({.name = "ALEXANDRA WILLIAMSON-SMYTHE", .alias = "ALEX"});
  EXPECT_EQ(data.size(), static_cast<size_t>(kMixedEnd));
  return data;
}

// A field's bytes as BuildRecord stores them: the text, a NUL, NUL padding.
std::string Stored(const std::string& text, size_t width) {
  return BuildField(text, width);
}

// The two writes of a swap: 35 name bytes (the whole alias field and 14
// NULs), then 20 alias bytes (the start of the old name field).
Writes Swap(int64_t record, const std::string& alias_field,
            const std::string& name_field) {
  return {{kUserFile, record, alias_field + std::string(14, '\0')},
          {kUserFile, record + 72, name_field.substr(0, 20)}};
}

Writes Concat(const std::vector<Writes>& parts) {
  Writes all;
  for (const Writes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

Writes Clear(int64_t record) { return {{kUserFile, record + 72, kNul20}}; }

TEST(ScanOptionsTest, EachCodeListsAndWritesExactlyItsRecords) {
  const std::string john = ListingLine("JOHN DOE", "JD");
  const std::string mary = ListingLine("MARY ROE", "MARY ROE");
  const std::string jane = ListingLine("JANE ROE", "jane roe");
  const std::string alex = ListingLine("ALEXANDRA WILLIAMSON-SMYTHE", "ALEX");
  // Fields with no NUL byte print as blanks, 36 and 21 of them.
  const auto full = [](const std::string& end) {
    return "User: " + Blanks(36) + "Alias: " + Blanks(21) + end + "\r\n";
  };

  const struct {
    const char* code;
    std::string after_banner;
    Writes writes;
  } kCases[] = {
      {"-L",
       john + mary + jane + full("") + alex +
           "\r\nFound 5 aliases out of a total of 7 users.\r\n",
       {}},
      // MARY ROE matches, and so do two fields that both hold no NUL; a
      // case difference or a name that only starts with the alias does not.
      {"-LS",
       mary + full("") + "\r\nFound 2 aliases out of a total of 7 users.\r\n",
       {}},
      {"-C",
       std::string(kClearAllWarning) + WithEnd(john, "cleared.") +
           WithEnd(mary, "cleared.") + WithEnd(jane, "cleared.") +
           full("cleared.") + WithEnd(alex, "cleared.") +
           "\r\nFound 5 aliases out of a total of 7 users and cleared 5 "
           "aliases.\r\n",
       Concat({Clear(kJohn), Clear(kMary), Clear(kJane), Clear(kFull),
               Clear(kAlex)})},
      {"-CS",
       WithEnd(mary, "cleared.") + full("cleared.") +
           "\r\nFound 2 aliases out of a total of 7 users and cleared 2 "
           "aliases.\r\n",
       Concat({Clear(kMary), Clear(kFull)})},
      {"-LSC",
       john + WithEnd(mary, "cleared.") + jane + full("cleared.") + alex +
           "\r\nFound 5 aliases out of a total of 7 users and cleared 2 "
           "aliases.\r\n",
       Concat({Clear(kMary), Clear(kFull)})},
      {"-SW",
       WithEnd(john, "swapped.") + WithEnd(mary, "swapped.") +
           WithEnd(jane, "swapped.") + full("swapped.") +
           WithEnd(alex, "swapped.") +
           "\r\nFound 5 aliases out of a total of 7 users and swapped 5 "
           "aliases.\r\n",
       Concat({Swap(kJohn, JohnAlias(), JohnName()),
               Swap(kMary, Stored("MARY ROE", 21), Stored("MARY ROE", 36)),
               Swap(kJane, Stored("jane roe", 21), Stored("JANE ROE", 36)),
               Swap(kFull, kFullAlias, kFullName),
               // A name of 20 or more characters leaves no NUL among the
               // 20 alias bytes written.
               Swap(kAlex, Stored("ALEX", 21),
                    Stored("ALEXANDRA WILLIAMSON-SMYTHE", 36))})},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    ScanRun run(MixedUserFile(), c.code);
    EXPECT_EQ(run.after_banner(), c.after_banner);
    ExpectSameWrites(run.fake.writes, c.writes);
    EXPECT_EQ(run.user_file(), Apply(run.original, c.writes));
    // The last byte of each field is never written, whatever the code.
    for (const auto& w : run.fake.writes) {
      EXPECT_TRUE(w.bytes.size() == 20 || w.bytes.size() == 35);
    }
  }
}

// --- Closing lines ---------------------------------------------------------

TEST(ScanReportRunTest, ClosingLinesFollowTheCounts) {
  const std::string no_aliases =
      BuildRecord({.name = "NOBODY", .alias = ""}) +
      BuildRecord({.name = "OLD TIMER", .alias = "\x14GONE"});
  const std::string none_matching =
      BuildRecord({.name = "JOHN DOE", .alias = "JD"}) +
      BuildRecord({.name = "JANE ROE", .alias = "jane roe"});
  const std::string one_matching =
      none_matching + BuildRecord({.name = "MARY ROE", .alias = "MARY ROE"});
  // The last record ends after its size byte but short of its length.
  const std::string short_last =
      BuildRecord({.name = "JOHN DOE", .alias = "JD"}) +
      BuildRecord({.name = "MARY ROE", .alias = "MARY ROE", .size = 12})
          .substr(0, 170);

  const struct {
    const char* what;
    std::string data;
    const char* code;
    std::string after_banner;
  } kCases[] = {
      {"empty file", "", "-L", "No Aliases Found.\r\n"},
      {"no aliases", no_aliases, "-L", "No Aliases Found.\r\n"},
      // The not-matching line has no empty line before it.
      {"no aliases", no_aliases, "-LS", "No Matching Aliases Found\r\n"},
      {"no aliases", no_aliases, "-CS", "No Matching Aliases Found\r\n"},
      {"no aliases", no_aliases, "-LSC", "No Matching Aliases Found\r\n"},
      {"no aliases", no_aliases, "-C", std::string(kClearAllWarning)},
      {"no aliases", no_aliases, "-SW", ""},
      {"empty file", "", "-SW", ""},
      {"none matching", none_matching, "-LS", "No Matching Aliases Found\r\n"},
      {"none matching", none_matching, "-CS", "No Matching Aliases Found\r\n"},
      {"one of three cleared", one_matching, "-LSC",
       ListingLine("JOHN DOE", "JD") + ListingLine("JANE ROE", "jane roe") +
           ListingLine("MARY ROE", "MARY ROE", "cleared.") +
           "\r\nFound 3 aliases out of a total of 3 users and cleared 1 "
           "aliases.\r\n"},
      {"one swapped", one_matching.substr(0, 180), "-SW",
       ListingLine("JOHN DOE", "JD", "swapped.") +
           "\r\nFound 1 aliases out of a total of 1 users and swapped 1 "
           "aliases.\r\n"},
      {"short last record counts as a user", short_last, "-L",
       ListingLine("JOHN DOE", "JD") + ListingLine("MARY ROE", "MARY ROE") +
           "\r\nFound 2 aliases out of a total of 2 users.\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.what) + " " + c.code);
    ScanRun run(c.data, c.code);
    EXPECT_EQ(run.after_banner(), c.after_banner);
  }
}

// --- The failure trap ------------------------------------------------------

TEST(ScanTrapTest, UnusableFilesGiveTheOneMessage) {
  const std::string path28 = std::string(24, 'A') + ".BBS";
  const std::string path29 = std::string(25, 'A') + ".BBS";
  const std::string path68 = std::string(64, 'A') + ".BBS";
  const std::string path69 = std::string(65, 'A') + ".BBS";
  const struct {
    const char* what;
    std::string typed;
    const char* code;
    std::string after_banner;
  } kCases[] = {
      {"a directory", "USER.BBS", "-L", NotFoundMessage("USER.BBS")},
      {"a directory, swapping", "USER.BBS", "-SW", NotFoundMessage("USER.BBS")},
      {"a missing directory", "NOBBS\\USER.BBS", "-L",
       NotFoundMessage("NOBBS\\USER.BBS")},
      {"a missing directory, after the silent copy", "NOBBS\\USER.BBS", "-CS",
       NotFoundMessage("NOBBS\\USER.BBS")},
      // On 80 columns: "ERROR: File " is 12 bytes, the rest 40.
      {"path of 28 fills the line", path28, "-L", NotFoundMessage(path28)},
      {"path of 29 pushes the rest down", path29, "-L",
       NotFoundMessage(path29, "", "\r\n")},
      {"path of 68 pushes the rest down", path68, "-SW",
       NotFoundMessage(path68, "", "\r\n")},
      {"path of 69 goes down too", path69, "-L",
       NotFoundMessage(path69, "\r\n", "\r\n")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FakeSystem fake;
    fake.command_line = c.typed + " " + c.code;
    // The directory stands at the typed name; the user file is elsewhere.
    fake.files["USER.BBS"] = FakeSystem::DirectoryOf();
    fake.AddFile("BBS/USER.BBS", BuildRecord({.name = "A", .alias = "B"}));
    EXPECT_EQ(RunProgram(fake), 0);
    EXPECT_EQ(AfterBanner(fake.output), c.after_banner);
    EXPECT_TRUE(fake.writes.empty());
    EXPECT_EQ(fake.open_handles, 0);
  }
}

TEST(ScanTrapTest, ReadOnlyFileListsUpToTheFirstWriteThenTraps) {
  const std::string data =
      BuildRecord({.name = "NOBODY", .alias = ""}) +
      BuildRecord({.name = "MARY ROE", .alias = "MARY ROE"}) +
      BuildRecord({.name = "EVE BLACK", .alias = "EVE BLACK"});
  const struct {
    const char* what;
    bool redirected;
    std::string after_banner;
  } kCases[] = {
      // On the screen the NULs take a column: the line stands at column 70
      // and "ERROR: File " no longer fits.
      {"console", false,
       "User: MARY ROE" + Blanks(28) + "Alias: MARY ROE" + Blanks(13) + "\r\n" +
           NotFoundMessage("USER.BBS")},
      // Redirected, the line stands at 68: "ERROR: File " just fills it
      // and the path starts the next line.
      {"redirected", true,
       "User: MARY ROE" + Blanks(27) + "Alias: MARY ROE" + Blanks(12) +
           NotFoundMessage("USER.BBS", "\r\n")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FakeSystem fake;
    fake.command_line = "USER.BBS -CS";
    fake.stdout_redirected = c.redirected;
    fake.AddFile(kUserFile, data);
    fake.files[kUserFile].read_only = true;
    EXPECT_EQ(RunProgram(fake), 0);
    EXPECT_EQ(AfterBanner(fake.output), c.after_banner);
    EXPECT_EQ(fake.files[kUserFile].data, data);
    EXPECT_TRUE(fake.writes.empty());
    EXPECT_EQ(fake.open_handles, 0);

    // The one open falls back from read-write to read-only, and the walk
    // runs on the read-only handle.
    std::vector<std::string> opens;
    for (const Op& op : fake.log) {
      if (op.kind == OpKind::kAsFile) opens.push_back(op.Text());
    }
    EXPECT_EQ(opens, (std::vector<std::string>{"asfile USER.BBS rw",
                                               "asfile USER.BBS ro"}));
  }
}

// --- Records the walk cannot step past -------------------------------------

// Ends the test process when a run has not ended in time, so a walk that
// never ends fails the test instead of hanging it.
class Watchdog final {
 public:
  explicit Watchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!ended_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "the run did not end\n");
            std::abort();
          }
        }) {}
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ended_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;
};

TEST(ScanWalkEndTest, StopsAtARecordWithNoLength) {
  const std::string john = BuildRecord({.name = "JOHN DOE", .alias = "JD"});
  std::string mary = BuildRecord({.name = "MARY ROE", .alias = "MARY ROE"});
  const std::string eve = BuildRecord({.name = "EVE", .alias = "EVE"});
  std::string zero_size = mary;
  zero_size[161] = '\0';
  // EVE follows, but the walk cannot reach it.
  const std::string data = john + zero_size + eve;

  const std::string j = ListingLine("JOHN DOE", "JD");
  const std::string m = ListingLine("MARY ROE", "MARY ROE");
  // The pass that cannot step on is the walk's last and, like the pass past
  // the end of a whole file, is not counted as a user.
  const struct {
    const char* code;
    std::string after_banner;
    Writes writes;
  } kCodes[] = {
      {"-L", j + m + "\r\nFound 2 aliases out of a total of 1 users.\r\n", {}},
      {"-LS", m + "\r\nFound 1 aliases out of a total of 1 users.\r\n", {}},
      {"-C",
       std::string(kClearAllWarning) + WithEnd(j, "cleared.") +
           WithEnd(m, "cleared.") +
           "\r\nFound 2 aliases out of a total of 1 users and cleared 2 "
           "aliases.\r\n",
       Concat({Clear(0), Clear(180)})},
      {"-CS",
       WithEnd(m, "cleared.") +
           "\r\nFound 1 aliases out of a total of 1 users and cleared 1 "
           "aliases.\r\n",
       Clear(180)},
      {"-LSC",
       j + WithEnd(m, "cleared.") +
           "\r\nFound 2 aliases out of a total of 1 users and cleared 1 "
           "aliases.\r\n",
       Clear(180)},
      {"-SW",
       WithEnd(j, "swapped.") + WithEnd(m, "swapped.") +
           "\r\nFound 2 aliases out of a total of 1 users and swapped 2 "
           "aliases.\r\n",
       Concat({Swap(0, Stored("JD", 21), Stored("JOHN DOE", 36)),
               Swap(180, Stored("MARY ROE", 21), Stored("MARY ROE", 36))})},
  };
  for (const auto& c : kCodes) {
    SCOPED_TRACE(c.code);
    const Watchdog watchdog(std::chrono::seconds(30));
    ScanRun run(data, c.code);
    EXPECT_EQ(run.after_banner(), c.after_banner);
    ExpectSameWrites(run.fake.writes, c.writes);
    EXPECT_EQ(run.user_file(), Apply(data, c.writes));
  }
}

// A last record cut off before its size byte reads as length 0 with the
// end-of-file flag set, so the walk ends after it; a clear resets the flag
// and earns it one more pass, which reads the emptied alias and ends. A
// swap would swap it back on that pass, so the walk ends at once.
TEST(ScanWalkEndTest, LastRecordCutBeforeItsSizeByte) {
  const std::string john = BuildRecord({.name = "JOHN DOE", .alias = "JD"});
  const std::string mary =
      BuildRecord({.name = "MARY ROE", .alias = "MARY ROE"});
  const std::string eve = BuildRecord({.name = "EVE", .alias = "EVE"});
  // The file ends between MARY ROE's alias field and her size byte.
  const std::string after_alias = john + mary.substr(0, 161);
  // The file ends inside EVE's alias field, just after its NUL byte; her
  // clear writes 20 bytes and so makes the file longer.
  const std::string inside_alias = john + eve.substr(0, 76);

  const std::string j = ListingLine("JOHN DOE", "JD");
  const std::string m = ListingLine("MARY ROE", "MARY ROE");
  const std::string e = ListingLine("EVE", "EVE");
  const struct {
    const char* what;
    const std::string& data;
    const char* code;
    std::string after_banner;
    Writes writes;
    std::string file_after;
  } kCases[] = {
      {"cut after the alias",
       after_alias,
       "-L",
       j + m + "\r\nFound 2 aliases out of a total of 1 users.\r\n",
       {},
       after_alias},
      {"cut after the alias",
       after_alias,
       "-LS",
       m + "\r\nFound 1 aliases out of a total of 1 users.\r\n",
       {},
       after_alias},
      {"cut after the alias", after_alias, "-C",
       std::string(kClearAllWarning) + WithEnd(j, "cleared.") +
           WithEnd(m, "cleared.") +
           "\r\nFound 2 aliases out of a total of 2 users and cleared 2 "
           "aliases.\r\n",
       Concat({Clear(0), Clear(180)}),
       john.substr(0, 72) + kNul20 + john.substr(92) + mary.substr(0, 72) +
           kNul20 + mary.substr(92, 161 - 92)},
      {"cut after the alias", after_alias, "-CS",
       WithEnd(m, "cleared.") +
           "\r\nFound 1 aliases out of a total of 2 users and cleared 1 "
           "aliases.\r\n",
       Clear(180),
       john + mary.substr(0, 72) + kNul20 + mary.substr(92, 161 - 92)},
      {"cut after the alias", after_alias, "-LSC",
       j + WithEnd(m, "cleared.") +
           "\r\nFound 2 aliases out of a total of 2 users and cleared 1 "
           "aliases.\r\n",
       Clear(180),
       john + mary.substr(0, 72) + kNul20 + mary.substr(92, 161 - 92)},
      // Each swap clears the end-of-file flag; MARY ROE is still swapped
      // only once.
      {"cut after the alias", after_alias, "-SW",
       WithEnd(j, "swapped.") + WithEnd(m, "swapped.") +
           "\r\nFound 2 aliases out of a total of 1 users and swapped 2 "
           "aliases.\r\n",
       Concat({Swap(0, Stored("JD", 21), Stored("JOHN DOE", 36)),
               Swap(180, Stored("MARY ROE", 21), Stored("MARY ROE", 36))}),
       Apply(after_alias,
             Concat(
                 {Swap(0, Stored("JD", 21), Stored("JOHN DOE", 36)),
                  Swap(180, Stored("MARY ROE", 21), Stored("MARY ROE", 36))}))},
      {"cut inside the alias",
       inside_alias,
       "-L",
       j + e + "\r\nFound 2 aliases out of a total of 1 users.\r\n",
       {},
       inside_alias},
      {"cut inside the alias", inside_alias, "-CS",
       WithEnd(e, "cleared.") +
           "\r\nFound 1 aliases out of a total of 2 users and cleared 1 "
           "aliases.\r\n",
       Clear(180), john + eve.substr(0, 72) + kNul20},
      {"cut inside the alias", inside_alias, "-LSC",
       j + WithEnd(e, "cleared.") +
           "\r\nFound 2 aliases out of a total of 2 users and cleared 1 "
           "aliases.\r\n",
       Clear(180), john + eve.substr(0, 72) + kNul20},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.what) + " " + c.code);
    const Watchdog watchdog(std::chrono::seconds(30));
    ScanRun run(c.data, c.code);
    EXPECT_EQ(run.after_banner(), c.after_banner);
    ExpectSameWrites(run.fake.writes, c.writes);
    EXPECT_EQ(run.user_file(), c.file_after);
  }
}

}  // namespace
}  // namespace nicktool
