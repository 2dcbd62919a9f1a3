// SPDX-License-Identifier: MIT
// The command tail rules and the split of a valid tail into the user-file
// path and the option code.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "support/fake_system.h"

namespace nicktool {
namespace {

// A raw command line of `text`, a path of `whole_path` bytes handed over
// whole at its start, with double quotes for the program to take off where
// `quotes_in_text`.
RawCommandLine Raw(std::string text, size_t whole_path = 0,
                   bool quotes_in_text = false) {
  RawCommandLine raw;
  raw.text = std::move(text);
  raw.whole_path = whole_path;
  raw.quotes_in_text = quotes_in_text;
  return raw;
}

TEST(CommandTail, SkipsLeadingBlanksCutsAtCrOrNulAndUpperCasesAToZ) {
  using namespace std::string_literals;
  const struct {
    std::string raw;
    std::string tail;
  } cases[] = {
      {""s, ""s},
      {"   "s, ""s},
      {"   c:\\bbs\\user.bbs -ls"s, "C:\\BBS\\USER.BBS -LS"s},
      {"\tx"s, "\tX"s},        // a tab is not a leading blank
      {"  \t y"s, "\t Y"s},    // blanks after the tab stay
      {"a  b  "s, "A  B  "s},  // inner and trailing blanks stay
      {"abc\rdef"s, "ABC"s},
      {"ab\0cd"s, "AB"s},
      {"a\0b\rc"s, "A"s},
      {"\rabc"s, ""s},
      {"  \0abc"s, ""s},
      {"a\nb\x1B"s, "A\nB\x1B"s},  // other control bytes are kept
      {"az@[`{~"s, "AZ@[`{~"s},    // only a to z change
      {"\xE1\xE9\xFF\x80x"s, "\xE1\xE9\xFF\x80X"s},
  };
  for (const auto& c : cases) {
    const CommandTail tail = MakeCommandTail(Raw(c.raw));
    EXPECT_EQ(tail.text(), c.tail) << "raw: " << c.raw;
    // The same bytes as they came, before upper-casing.
    const size_t start = std::min(c.raw.find_first_not_of(' '), c.raw.size());
    EXPECT_EQ(c.raw.substr(start, c.tail.size()), tail.typed())
        << "raw: " << c.raw;
  }
}

TEST(CommandTail, CountsAWholePathAfterTheTailRules) {
  using namespace std::string_literals;
  const struct {
    RawCommandLine raw;
    std::string tail;
    size_t whole_path;
  } cases[] = {
      {Raw("my bbs/user.bbs -ls"s, 15), "MY BBS/USER.BBS -LS"s, 15},
      {Raw("  my bbs/u -l"s, 10), "MY BBS/U -L"s, 8},  // leading blanks go
      {Raw("my bbs -l"s, 0), "MY BBS -L"s, 0},
      {Raw("my b\rbs -l"s, 8), "MY B"s, 4},  // cut inside the path
      {Raw("my bbs\0 -l"s, 6), "MY BBS"s, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw.text);
    const CommandTail tail = MakeCommandTail(c.raw);
    EXPECT_EQ(tail.text(), c.tail);
    EXPECT_EQ(tail.whole_path(), c.whole_path);
  }
}

TEST(Dispatch, SplitsAtTheFirstBlankAndCountsTheBlanksBeforeTheCode) {
  const struct {
    const char* tail;
    const char* path;  // the path and the blanks that separate it from
                       // the code
    const char* code;
    size_t whole_path = 0;
  } cases[] = {
      {"C:\\BBS\\USER.BBS", "C:\\BBS\\USER.BBS", "-L"},
      {"C:\\BBS\\USER.BBS   ", "C:\\BBS\\USER.BBS", "-L"},
      {"C:\\BBS\\USER.BBS -LS", "C:\\BBS\\USER.BBS ", "-LS"},
      {"C:\\BBS\\USER.BBS -SW  ", "C:\\BBS\\USER.BBS ", "-SW"},
      {"USER.BBS -C", "USER.BBS ", "-C"},
      {"USER.BBS -CS", "USER.BBS ", "-CS"},
      {"USER.BBS -LSC", "USER.BBS ", "-LSC"},
      {"\t", "\t", "-L"},
      {"-L", "-L", "-L"},
      {"-SW", "-SW", "-L"},  // a lone code is taken as the path
      // A path handed over whole keeps its blanks.
      {"MY BBS/USER.BBS -LS", "MY BBS/USER.BBS ", "-LS", 15},
      {"MY  BBS/U.BBS -C", "MY  BBS/U.BBS ", "-C", 13},
      {"MY BBS/USER.BBS", "MY BBS/USER.BBS", "-L", 15},
      {"MY BBS/USER.BBS  ", "MY BBS/USER.BBS", "-L", 15},
      // Blanks that end a path handed over whole are counted with the one
      // that separates it from the code.
      {"MY BBS/U.BBS   -C", "MY BBS/U.BBS   ", "-C", 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    FakeSystem system;
    ConsoleWriter out(system);
    const std::optional<Invocation> call =
        Dispatch(CommandTail(c.tail, c.whole_path), out).invocation;
    ASSERT_TRUE(call.has_value());
    // The path itself is held without a trailing blank.
    const CommandPath& path = call->user_file;
    const std::string_view with_blanks = c.path;
    EXPECT_EQ(path.shown,
              with_blanks.substr(0, with_blanks.find_last_not_of(' ') + 1));
    EXPECT_EQ(path.shown + std::string(path.blanks_after, ' '), c.path);
    EXPECT_EQ(call->option.code, c.code);
    out.Flush();
    EXPECT_EQ(system.output, "");
  }
}

TEST(Dispatch, RestoreTakesTheRestOfTheTailAsTheCopysPath) {
  const struct {
    const char* name;
    const char* typed;  // the tail before upper-casing
    bool quotes_in_text;
    size_t whole_path;
    const char* user_path;  // shown and typed
    const char* typed_user;
    const char* copy_path;  // shown and typed
    const char* typed_copy;
  } cases[] = {
      {"spelling kept", "user.bbs --restore User.Bak", false, 0, "USER.BBS",
       "user.bbs", "USER.BAK", "User.Bak"},
      {"blanks in the copy's path", "u.bbs --Restore my bbs/u.bak", false, 0,
       "U.BBS", "u.bbs", "MY BBS/U.BAK", "my bbs/u.bak"},
      {"a second blank stays on the path", "U --RESTORE  x", false, 0, "U", "U",
       " X", " x"},
      {"a whole path first", "my bbs/u.bbs --restore c.bak", false, 12,
       "MY BBS/U.BBS", "my bbs/u.bbs", "C.BAK", "c.bak"},
      {"quotes taken off", "u --restore \"my bbs\\u.bak\"", true, 0, "U", "u",
       "MY BBS\\U.BAK", "my bbs\\u.bak"},
      {"blanks inside the quotes end it as the tail's do",
       "u --restore \"a b  \"", true, 0, "U", "u", "A B", "a b"},
      {"a quote that does not close", "u --restore \"a b", true, 0, "U", "u",
       "A B", "a b"},
      {"quotes kept where the system took its own off", "u --restore \"a b\"",
       false, 0, "U", "u", "\"A B\"", "\"a b\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandTail tail =
        MakeCommandTail(Raw(c.typed, c.whole_path, c.quotes_in_text));
    FakeSystem system;
    ConsoleWriter out(system);
    const std::optional<Invocation> call = Dispatch(tail, out).invocation;
    ASSERT_TRUE(call.has_value());
    EXPECT_TRUE(call->option.restores);
    EXPECT_TRUE(WritesUserFile(call->option));
    EXPECT_FALSE(call->option.makes_backup);
    EXPECT_EQ(call->user_file.shown, c.user_path);
    EXPECT_EQ(call->user_file.typed, c.typed_user);
    EXPECT_EQ(call->user_file.blanks_after, 1u);
    EXPECT_EQ(call->copy.shown, c.copy_path);
    EXPECT_EQ(call->copy.typed, c.typed_copy);
    EXPECT_EQ(call->copy.blanks_after, 0u);
    out.Flush();
    EXPECT_EQ(system.output, "");
  }
}

TEST(Dispatch, RestoreWithoutACopysPathIsNotUnderstood) {
  const struct {
    const char* tail;
    bool quotes_in_text;
    const char* code;  // as the answer shows it
    bool copy_path_wanted;
  } cases[] = {
      {"U --restore", false, "--RESTORE", true},
      {"U --restore   ", false, "--RESTORE", true},
      {"U --restorex y", false, "--RESTOREX Y", false},
      {"U  --restore x", false, " --RESTORE X", false},
      {"U --restore \"a\" b", true, "--RESTORE \"A\" B", true},
      {"--restore x", false, "X", false},  // a lone --restore is the path
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    const CommandTail tail = MakeCommandTail(Raw(c.tail, 0, c.quotes_in_text));
    FakeSystem system;
    ConsoleWriter out(system);
    const Dispatched dispatched = Dispatch(tail, out);
    EXPECT_FALSE(dispatched.invocation.has_value());
    EXPECT_EQ(dispatched.end, c.copy_path_wanted ? DispatchEnd::kCopyPathWanted
                                                 : DispatchEnd::kNotUnderstood);
    out.Flush();
    EXPECT_EQ(system.output, std::string("I don't understand ") + c.code +
                                 ".  Type 'NICKTOOL ?' for help.\r\n\r\n");
  }
}

TEST(CommandTail, KeepsTheSystemsWordOnQuotes) {
  RawCommandLine raw = Raw("u --restore \"x\"");
  EXPECT_FALSE(MakeCommandTail(raw).quotes_in_text());
  raw.quotes_in_text = true;
  EXPECT_TRUE(MakeCommandTail(raw).quotes_in_text());
}

}  // namespace
}  // namespace nicktool
