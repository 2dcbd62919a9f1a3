// SPDX-License-Identifier: MIT
// Unit tests of the in-use message for the backup: the path it names.
// (The user file's lock and its message are tested on the whole program.)
#include "guard/edit_lock.h"

#include <gtest/gtest.h>

#include "support/fake_system.h"

namespace nicktool {
namespace {

TEST(PrintBackupInUseTest, NamesTheBackupBesideTheUserFileAsMessagesShowIt) {
  const struct {
    const char* shown;  // the user file's path as messages show it
    const char* found;  // the name it was found by
    const char* named;
  } kCases[] = {
      {"/SRV/BBS/USER.BBS", "user.bbs", "/SRV/BBS/USER.BAK"},
      {"USER.BBS", "USER.BBS", "USER.BAK"},
      {"/USER.BBS", "USER.BBS", "/USER.BAK"},
      // The name found, not the one typed: Windows drops a last name's
      // trailing dots; either separator.
      {"C:\\BBS\\USER.BBS.", "USER.BBS", "C:\\BBS\\USER.BAK"},
      {"BBS/SUB\\USERS", "users", "BBS/SUB\\U.BAK"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.shown);
    FakeSystem system;
    ConsoleWriter out(system);
    PrintBackupInUse(system, out, c.shown, c.found);
    out.Flush();
    EXPECT_EQ(system.output, std::string("ERROR: File ") + c.named +
                                 " is being changed by another run.\r\n\r\n");
  }
}

}  // namespace
}  // namespace nicktool
