// SPDX-License-Identifier: MIT
// The look at the whole file against a plain account of it: on random files
// of few names and aliases (many of them shared, in any letter case), the
// lines and counts of --duplicates are those written out here the slow way,
// whatever the block size, the hashes' seed, the room the names search
// has (down to an entry or two, so that it goes in turns and alias by
// alias) and the number of records whose names the walk keeps (none or a
// few, so that the names are read in a pass of their own); --check counts
// the same and prints nothing.
#include "scan/look_walk.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "console/console_writer.h"
#include "core/user_record.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/record_builder.h"

namespace nicktool {
namespace {

struct Record {
  int number;
  std::string name, alias;  // as typed: short, ended by a NUL in the file
};

std::string Folded(const std::string& text) {
  std::string folded = text;
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

bool Compared(const std::string& alias) {
  return !alias.empty() && alias[0] != '\x14';
}

std::string Line(const Record& r) {
  std::string line = ListingLine(r.name, Compared(r.alias) ? r.alias : "");
  return line.insert(line.size() - 2, " " + std::to_string(r.number) + " ");
}

struct Expected {
  std::string out;
  int64_t shared_aliases = 0, shared_users = 0, aliases_that_are_names = 0;
};

// --duplicates written out the slow way.
Expected SlowLook(const std::vector<Record>& records) {
  Expected e;
  std::map<std::string, std::vector<const Record*>> by_alias;
  std::vector<std::string> order;
  for (const Record& r : records) {
    if (!Compared(r.alias)) continue;
    auto& group = by_alias[Folded(r.alias)];
    if (group.empty()) order.push_back(Folded(r.alias));
    group.push_back(&r);
  }
  for (const std::string& alias : order) {
    const auto& group = by_alias[alias];
    if (group.size() < 2) continue;
    ++e.shared_aliases;
    e.shared_users += static_cast<int64_t>(group.size());
    for (const Record* r : group) e.out += Line(*r);
    e.out += "\r\n";
  }
  for (const Record& r : records) {
    if (!Compared(r.alias)) continue;
    std::string lines;
    for (const Record& other : records) {
      if (other.number != r.number && !other.name.empty() &&
          Folded(other.name) == Folded(r.alias)) {
        lines += Line(other);
      }
    }
    if (lines.empty()) continue;
    ++e.aliases_that_are_names;
    e.out += Line(r) + lines + "\r\n";
  }
  return e;
}

std::vector<Record> RandomRecords(std::mt19937& random) {
  const std::vector<std::string> names = {"AL", "al", "Bo",  "BO",
                                          "CY", "",   "DEE", "zed"};
  const std::vector<std::string> aliases = {"",   "\x14x", "al",  "AL", "bo",
                                            "Cy", "zed",   "ZED", "Q",  "q"};
  std::vector<Record> records(1 + random() % 40);
  for (size_t i = 0; i < records.size(); ++i) {
    records[i] = {static_cast<int>(i) + 1, names[random() % names.size()],
                  aliases[random() % aliases.size()]};
  }
  return records;
}

TEST(LookWalk, DuplicatesAreThoseCountedTheSlowWay) {
  std::mt19937 random(30);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const std::vector<Record> records = RandomRecords(random);
    std::string data;
    for (const Record& r : records) {
      // 180, 200 or 240 bytes: the walk follows each size byte.
      const unsigned char size =
          std::vector<unsigned char>{9, 10, 12}[r.number % 3];
      data += BuildRecord({.name = r.name, .alias = r.alias, .size = size});
    }
    const Expected expected = SlowLook(records);
    const struct {
      int64_t block_size;
      uint64_t seed;
      int64_t room;
      int64_t name_room;
    } settings[] = {
        {BlockFieldIo::kDefaultBlock, 0, kNameSearchRoom, kNameKeysRoom},
        {64, 12345, kNameSearchRoom, kNameKeysRoom},
        {200, 7, 2, kNameKeysRoom},
        {4096, 99, 3, kNameKeysRoom},
        {64, 1, 5, kNameKeysRoom},
        {BlockFieldIo::kDefaultBlock, 3, kNameSearchRoom, 0},
        {64, 5, kNameSearchRoom, 7},
        {200, 11, 2, 1},
        {4096, 13, 3, 20}};
    for (const auto& s : settings) {
      SCOPED_TRACE(testing::Message() << "block " << s.block_size << " room "
                                      << s.room << " names " << s.name_room);
      FakeSystem system;
      system.AddFile("USER.BBS", data);
      const std::unique_ptr<File> file =
          system.Open("USER.BBS", OpenMode::kReadOnly);
      ASSERT_NE(file, nullptr);
      LookTally duplicates, check;
      {
        ConsoleWriter out(system);
        const LookSettings look{.seed = s.seed,
                                .block_size = s.block_size,
                                .room = s.room,
                                .name_room = s.name_room};
        duplicates = LookAtFile(*file, LookReport::kDuplicates, out, look);
        out.Flush();
        EXPECT_EQ(system.output, expected.out);
        check = LookAtFile(*file, LookReport::kCheck, out, look);
        out.Flush();
        EXPECT_EQ(system.output, expected.out) << "--check printed lines";
      }
      for (const LookTally* tally : {&duplicates, &check}) {
        EXPECT_EQ(tally->shared.aliases, expected.shared_aliases);
        EXPECT_EQ(tally->shared.users, expected.shared_users);
        EXPECT_EQ(tally->aliases_that_are_names,
                  expected.aliases_that_are_names);
      }
    }
  }
}

}  // namespace
}  // namespace nicktool
