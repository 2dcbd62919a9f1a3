// SPDX-License-Identifier: MIT
// The access-list attribute's form, checked against setfacl's, and its
// read from a descriptor held only as a place (O_PATH), which fgetxattr
// refuses.
#include "platform/posix/posix_access_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>

#include "platform/posix/posix_file.h"
#include "support/access_lists.h"

namespace nicktool {
namespace {

// Three tests, the first without a file: it encodes entries given out of order, decodes the bytes
// and hands the decoder malformed ones. The other two work in the fixture's directory, on a file
// system that must keep POSIX access lists. One writes a list and compares its text form, the
// other has setfacl write a list and reads it back.
TEST(AccessListFormTest, EncodedListsDecodeToTheirEntries) {
  const std::vector<AccessEntry> entries = {{AccessTag::kNamedUser, 4, 2001},
                                            {AccessTag::kNamedUser, 6, 7},
                                            {AccessTag::kOwningGroup, 0, -1},
                                            {AccessTag::kNamedGroup, 5, 3000}};
  // The owner's 7 and others' 1 come from the mode. The owning group keeps the 0 of its own entry,
  // not the mode's 5.
  const std::string bytes = EncodeAccessList(entries, 0751);
  // The header and seven entries: the owner, two users, the owning group,
  // one group, the mask and others.
  ASSERT_EQ(bytes.size(), 4u + 7 * 8);
  const Result<AccessListRead> read =
      DecodeAccessList(bytes.data(), bytes.size());
  ASSERT_TRUE(read.ok());
  ASSERT_EQ(read->state, AccessListRead::State::kRead);
  // In the kernel's order: users by number.
  EXPECT_EQ(read->entries,
            (std::vector<AccessEntry>{{AccessTag::kNamedUser, 6, 7},
                                      {AccessTag::kNamedUser, 4, 2001},
                                      {AccessTag::kOwningGroup, 0, -1},
                                      {AccessTag::kNamedGroup, 5, 3000}}));
  // A header one byte short, a whole header with version 1 instead of 2, and a list whose last
  // entry has 7 of its 8 bytes.
  for (const std::string& bad :
       {std::string("\x02\0\0", 3), std::string("\x01\0\0\0", 4),
        bytes.substr(0, bytes.size() - 1)}) {
    const Result<AccessListRead> unreadable =
        DecodeAccessList(bad.data(), bad.size());
    ASSERT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.error().code, EINVAL);
  }
}

// Adds nothing to its base; it gives these tests a suite name of their own.
class PosixAccessListTest : public AccessListTest {};

TEST_F(PosixAccessListTest, WhatIsWrittenIsWhatSetfaclSees) {
  const std::string file = dir_.Join("USER.BAK");
  const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(WriteAccessListOf(fd,
                                {{AccessTag::kNamedUser, 0, 65534},
                                 {AccessTag::kOwningGroup, 4, -1},
                                 {AccessTag::kNamedGroup, 6, 65534}},
                                0660));
  const std::string shown = AccessList(file);
  EXPECT_TRUE(shown.starts_with(
      "user::rw-\nuser:65534:---\ngroup::r--\ngroup:65534:rw-\n"
      "mask::rw-\nother::---\n\n"))
      << shown;
  // Once a list has a mask, the group bits of st_mode show the mask: 6 here, although the owning
  // group's entry grants only 4.
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  close(fd);
}

TEST_F(PosixAccessListTest, APassOnlyDirectoryIsReadThroughItsDescriptor) {
  const std::string board = dir_.Join("bbs");
  ASSERT_EQ(mkdir(board.c_str(), 0700), 0);
  int status = 0;
  ASSERT_EQ(Shell("setfacl -m u:65534:rwx " + Quoted(board), &status), "");
  ASSERT_EQ(status, 0);
  const Descriptor place(open(board.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_GE(place.get(), 0);
  // fgetxattr refuses such a descriptor; the list is still read.
  char byte;
  EXPECT_LT(fgetxattr(place.get(), "system.posix_acl_access", &byte, 1), 0);
  const Result<AccessListRead> read = ReadAccessListOf(place.get());
  ASSERT_TRUE(read.ok());
  ASSERT_EQ(read->state, AccessListRead::State::kRead);
  // Named users are stored before the owning group, and the owner's entry is left out of the
  // result, so this one comes first; rwx is 4 + 2 + 1 = 7.
  EXPECT_EQ(read->entries.front(),
            (AccessEntry{AccessTag::kNamedUser, 7, 65534}));
  // Having no list is an answer, not an error: setfacl touched only the directory inside this one.
  const Descriptor plain(open(dir_.path().c_str(), O_PATH | O_CLOEXEC));
  const Result<AccessListRead> none = ReadAccessListOf(plain.get());
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->state, AccessListRead::State::kNone);
}

}  // namespace
}  // namespace nicktool
