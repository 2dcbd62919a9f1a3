// SPDX-License-Identifier: MIT
// The contract of an open file: reads, writes, sizes and syncs; the
// editing lock; access lists copied and matched; a reservation; a copy
// between files; a new file's owner, group and mode; a short write and a
// full disk, with the error the system gave; and offsets past 4 GiB.
#ifndef NICKTOOL_TESTS_CONTRACT_FILE_CONTRACT_H_
#define NICKTOOL_TESTS_CONTRACT_FILE_CONTRACT_H_

#include <algorithm>
#include <vector>

#include "contract/contract_stage.h"

namespace nicktool {

// Checks what an open file must do, once for every system it is run on. The tests make files
// through a stage, open them through its directory, work on the handles, and then compare the
// stage's own view of the bytes with what the handles answered. Where systems differ, the stage
// decides: its constants choose the expected answer, and a reason it returns skips the test. A
// stage header or test file instantiates the suite with its own type, as the fake does twice.
// Inside a test the order of steps matters, since later checks build on the content, locks or
// lists that earlier ones left.
template <typename Stage>
class FileContract : public StageTest<Stage> {};

TYPED_TEST_SUITE_P(FileContract);

// The one file goes through "abcdef", "abcdef\0\0XY", "abc" and "Abc", so changing an early step
// changes what the later ones expect.
TYPED_TEST_P(FileContract, ReadsWritesSizesAndSyncs) {
  auto& s = this->stage_;
  s.MakeFile("USER.BBS", "abcdef");
  const auto directory = s.Open();
  Result<std::unique_ptr<File>> file =
      directory->OpenFile("USER.BBS", OpenMode::kReadWrite);
  ASSERT_TRUE(file.ok());
  (void)(*file)->PrepareForWrites();
  char buf[8] = {};
  // A read that meets the end gives the count it got, not an error: 8 bytes asked at offset 4 of 6
  // give 2. At the end itself, or far past it, the count is 0.
  EXPECT_EQ((*file)->ReadAt(4, buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ((*file)->ReadAt(6, buf, 8), 0);
  EXPECT_EQ((*file)->ReadAt(100, buf, 8), 0);
  EXPECT_TRUE((*file)->WriteAt(8, "XY", 2));  // the gap reads as zeros
  EXPECT_EQ((*file)->Size(), 10);
  EXPECT_TRUE((*file)->Sync());
  EXPECT_TRUE((*file)->SyncFileSystem());
  EXPECT_TRUE(directory->Sync());
  // Read while the handle is still open, so the writes must be visible outside it before Close.
  // The explicit length 10 is needed because the literal holds zero bytes; without it the string
  // would end after "abcdef".
  EXPECT_EQ(s.Bytes("USER.BBS"), std::string("abcdef\0\0XY", 10));
  EXPECT_TRUE((*file)->Truncate(3));
  EXPECT_EQ((*file)->Size(), 3);
  EXPECT_EQ((*file)->Info().kind, EntryKind::kRegular);
  // Writing and truncating must leave the same file in place: an implementation that swapped in a
  // new one would leave the handle's id different from the one the name now gives.
  EXPECT_EQ((*file)->Info().id,
            directory->Lookup("USER.BBS", Follow::kNoFollow).id);
  EXPECT_TRUE((*file)->Close());
  EXPECT_EQ(s.Bytes("USER.BBS"), "abc");

  // Opened for reading only, nothing is written.
  Result<std::unique_ptr<File>> reader =
      directory->OpenFile("USER.BBS", OpenMode::kReadOnly);
  ASSERT_TRUE(reader.ok());
  const Status refused = (*reader)->WriteAt(0, "X", 1);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().op, IoOp::kWrite);
  // The offset names the first byte not written, so 0 says that nothing was put.
  EXPECT_EQ(refused.error().offset, 0);
  EXPECT_EQ(s.Bytes("USER.BBS"), "abc");

  // A reopen from the entry for writing keeps the length until told
  // otherwise.
  Result<std::unique_ptr<File>> backup =
      (*directory->OpenEntry("USER.BBS"))->OpenAsFile(OpenMode::kReadWrite);
  ASSERT_TRUE(backup.ok());
  // Preparing must not empty the file: the size is still 3 afterwards, and one byte written over
  // "abc" gives "Abc" with the last two bytes kept.
  EXPECT_TRUE((*backup)->PrepareForWrites());
  EXPECT_EQ((*backup)->Size(), 3);
  EXPECT_TRUE((*backup)->WriteAt(0, "A", 1));
  EXPECT_TRUE((*backup)->Close());
  EXPECT_EQ(s.Bytes("USER.BBS"), "Abc");
}

// The lock belongs to the handle, not to the process. All handles here are in one process, so a
// lock owned by the process, as a classic POSIX record lock is, would be granted to the second
// handle and fail the test.
TYPED_TEST_P(FileContract, TheEditingLockIsHeldByOneHandleUntilItCloses) {
  auto& s = this->stage_;
  s.MakeFile("USER.BBS", "records");
  const auto directory = s.Open();
  Result<std::unique_ptr<File>> first =
      directory->OpenFile("USER.BBS", OpenMode::kReadWrite);
  // Opened for reading only, to show that asking for the lock needs no write access.
  Result<std::unique_ptr<File>> second =
      directory->OpenFile("USER.BBS", OpenMode::kReadOnly);
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE((*first)->LockForEditing());
  EXPECT_TRUE((*first)->LockForEditing());  // its own
  EXPECT_TRUE((*second)->LockForEditing().Is(IoFault::kHeldByAnother));
  // Reads and writes through another handle are not met by it.
  Result<std::unique_ptr<File>> board =
      directory->OpenFile("USER.BBS", OpenMode::kReadWrite);
  ASSERT_TRUE(board.ok());
  (void)(*board)->PrepareForWrites();
  EXPECT_TRUE((*board)->WriteAt(0, "R", 1));
  EXPECT_EQ(ReadThrough(**first), "Records");
  // A handle reopened from the file's entry meets it too.
  Result<std::unique_ptr<File>> reopened =
      (*directory->OpenEntry("USER.BBS"))->OpenAsFile(OpenMode::kReadOnly);
  ASSERT_TRUE(reopened.ok());
  EXPECT_TRUE((*reopened)->LockForEditing().Is(IoFault::kHeldByAnother));
  EXPECT_TRUE((*board)->Close());
  // Closing the holder is what releases the lock; no unlock call is made. The second handle,
  // refused before, gets it in the next step.
  EXPECT_TRUE((*first)->Close());
  EXPECT_TRUE((*second)->LockForEditing());
  EXPECT_TRUE((*second)->Close());
  EXPECT_TRUE((*reopened)->Close());
  // A new file locked by its maker is seen locked the same way, while the
  // maker writes it.
  Result<std::unique_ptr<File>> made = directory->CreateNew("COPY");
  ASSERT_TRUE(made.ok());
  EXPECT_TRUE((*made)->LockForEditing());
  Result<std::unique_ptr<File>> other =
      (*directory->OpenEntry("COPY"))->OpenAsFile(OpenMode::kReadOnly);
  ASSERT_TRUE(other.ok());
  EXPECT_TRUE((*other)->LockForEditing().Is(IoFault::kHeldByAnother));
  EXPECT_TRUE((*made)->WriteAt(0, "copy", 4));
  EXPECT_TRUE((*made)->Close());
  // The handle refused while the maker was writing can still take the lock later; it need not be
  // opened again.
  EXPECT_TRUE((*other)->LockForEditing());
}

TYPED_TEST_P(FileContract, AnAccessListIsCopiedAndMatched) {
  auto& s = this->stage_;
  s.MakeFile("USER.BBS", "records");
  s.MakeFile("PLAIN", "");
  NICKTOOL_SKIP_IF_REASON(s.GiveAccessList("USER.BBS"));
  const auto directory = s.Open();
  Result<std::unique_ptr<File>> user =
      directory->OpenFile("USER.BBS", OpenMode::kReadOnly);
  Result<std::unique_ptr<File>> plain =
      directory->OpenFile("PLAIN", OpenMode::kReadOnly);
  Result<std::unique_ptr<File>> copy = directory->CreateNew("COPY");
  ASSERT_TRUE(user.ok());
  ASSERT_TRUE(plain.ok());
  ASSERT_TRUE(copy.ok());
  // The answer is about the file asked, not the one it is compared with: the new copy has no list,
  // so it is kNone although the source has one.
  EXPECT_EQ((*copy)->MatchAccessList(**user), AccessListMatch::kNone);
  EXPECT_EQ((*copy)->CopyAccessListFrom(**user), AccessListCopy::kCopied);
  EXPECT_EQ((*copy)->MatchAccessList(**user), AccessListMatch::kSame);
  // The list's mask comes with it, in the group bits.
  EXPECT_EQ((*copy)->Info().mode & 070, (*user)->Info().mode & 070);
  // The reverse case: the file asked has a list and the other has none, which is kOther and not
  // kNone.
  EXPECT_EQ((*user)->MatchAccessList(**plain), AccessListMatch::kOther);
  // From a source without one, the copy's own list is taken off.
  EXPECT_EQ((*copy)->CopyAccessListFrom(**plain), AccessListCopy::kNone);
  // The same question gave kSame before the second copy, so kNone now shows that the list was
  // really removed.
  EXPECT_EQ((*copy)->MatchAccessList(**user), AccessListMatch::kNone);
}

TYPED_TEST_P(FileContract, AnAccessListIsReadAsEntriesAndSetInOneStep) {
  auto& s = this->stage_;
  s.MakeFile("USER.BBS", "records");
  s.MakeFile("PLAIN", "");
  s.MakeDirectory("BBS");
  // u:65534:r and g:65534:rw beside the bits.
  NICKTOOL_SKIP_IF_REASON(s.GiveAccessList("USER.BBS"));
  NICKTOOL_SKIP_IF_REASON(s.GiveAccessList("BBS"));
  const auto directory = s.Open();
  Result<std::unique_ptr<File>> user =
      directory->OpenFile("USER.BBS", OpenMode::kReadOnly);
  Result<std::unique_ptr<File>> plain =
      directory->OpenFile("PLAIN", OpenMode::kReadOnly);
  Result<std::unique_ptr<Directory>> board = directory->OpenDirectory("BBS");
  ASSERT_TRUE(user.ok());
  ASSERT_TRUE(plain.ok());
  ASSERT_TRUE(board.ok());
  // Each named entry must appear exactly once, so a lost or doubled one fails. The bits are the
  // usual octal ones, 4 for read and 6 for read and write. The owning group's entry is looked for
  // by its tag alone; its bits are not checked.
  const auto has_both = [](const Result<AccessListRead>& read) {
    if (!read.ok()) return false;
    const std::vector<AccessEntry>& e = read->entries;
    return read->state == AccessListRead::State::kRead &&
           std::count(e.begin(), e.end(),
                      AccessEntry{AccessTag::kNamedUser, 4, 65534}) == 1 &&
           std::count(e.begin(), e.end(),
                      AccessEntry{AccessTag::kNamedGroup, 6, 65534}) == 1 &&
           std::count_if(e.begin(), e.end(), [](const AccessEntry& x) {
             return x.tag == AccessTag::kOwningGroup;
           }) == 1;
  };
  EXPECT_TRUE(has_both((*user)->ReadAccessList()));
  EXPECT_TRUE(has_both((*board)->ReadAccessList()));
  // Having no list is a successful read with the state kNone, not an error.
  const Result<AccessListRead> none = (*plain)->ReadAccessList();
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->state, AccessListRead::State::kNone);

  Result<std::unique_ptr<File>> copy = directory->CreateNew("NARROWED");
  ASSERT_TRUE(copy.ok());
  // The named user is given no access at all, and the owning group carries -1 because it has no id
  // of its own. In POSIX lists the group digit of the mode shows the mask, so the 4 in 0640 covers
  // the widest of these entries, the group's 4.
  const std::vector<AccessEntry> narrowed = {{AccessTag::kNamedUser, 0, 65534},
                                             {AccessTag::kOwningGroup, 4, -1}};
  ASSERT_TRUE((*copy)->SetAccessList(narrowed, 0640));
  const Result<AccessListRead> read = (*copy)->ReadAccessList();
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->state, AccessListRead::State::kRead);
  // Vectors compare in order and in length, so the entries must come back in the order given, with
  // none added for the mask, the owner or others.
  EXPECT_EQ(read->entries, narrowed);
  EXPECT_EQ((*copy)->Info().mode, 0640u);
  // None: the list is taken off and the bits set.
  ASSERT_TRUE((*copy)->SetAccessList({}, 0600));
  const Result<AccessListRead> taken_off = (*copy)->ReadAccessList();
  ASSERT_TRUE(taken_off.ok());
  EXPECT_EQ(taken_off->state, AccessListRead::State::kNone);
  // The group digit goes from 4 to 0 in the same call that takes the list off.
  EXPECT_EQ((*copy)->Info().mode, 0600u);
}

TYPED_TEST_P(FileContract, AReservationKeepsLengthAndContent) {
  auto& s = this->stage_;
  s.MakeFile("USER.BAK", "old");
  const auto directory = s.Open();
  Result<std::unique_ptr<File>> file =
      (*directory->OpenEntry("USER.BAK"))->OpenAsFile(OpenMode::kReadWrite);
  ASSERT_TRUE(file.ok());
  EXPECT_TRUE((*file)->PrepareForWrites());
  // Far more than the 3 bytes held is asked for. Whether the space is granted or not offered, the
  // size must stay 3, so a reservation may not move the end of the file.
  const Status reserved = (*file)->Reserve(100000);
  EXPECT_TRUE(reserved.ok() || reserved.Is(IoFault::kNotOffered));
  EXPECT_EQ((*file)->Size(), 3);
  EXPECT_TRUE((*file)->Close());
  EXPECT_EQ(s.Bytes("USER.BAK"), "old");
}

TYPED_TEST_P(FileContract, ACopyBetweenFilesIsWholeOrNotOffered) {
  auto& s = this->stage_;
  std::string content;
  // At least 12,388 bytes, which is three full pieces and a shorter last one. The numbers never
  // repeat, so a piece copied to the wrong place shows in the final comparison.
  for (int i = 0; content.size() < 3 * 4096 + 100; ++i) {
    content += std::to_string(i * 7919) + ',';
  }
  s.MakeFile("USER.BBS", content);
  const auto directory = s.Open();
  Result<std::unique_ptr<File>> from =
      directory->OpenFile("USER.BBS", OpenMode::kReadOnly);
  Result<std::unique_ptr<File>> to = directory->CreateNew("COPY");
  ASSERT_TRUE(from.ok());
  ASSERT_TRUE(to.ok());
  constexpr int64_t kPiece = 4096;
  // Asked once before the loop to learn whether copying is offered at all. The result is then the
  // loop's first step, so these bytes are counted and not copied again.
  const Result<int64_t> first = (*to)->CopyRangeFrom(**from, 0, kPiece);
  if (!TypeParam::kCopiesBetweenFiles) {
    // The stage's own answer: the program copies through its buffer.
    EXPECT_TRUE(first.Is(IoFault::kNotOffered));
    return;
  }
  // A stage that can copy may still stand on a file system that cannot, so this skips the test
  // where the case above demands the refusal.
  if (first.Is(IoFault::kNotOffered)) {
    GTEST_SKIP() << "this file system offers no copy between files";
  }
  // Never more than asked, each piece where it was read, 0 at the end.
  int64_t offset = 0;
  // The offset moves by what was really copied, so a call may do less than asked. A full piece is
  // asked for even at the end: after three full ones, at offset 12,288, the call itself must stop
  // at the last byte.
  for (Result<int64_t> done = first; !(done == 0);
       done = (*to)->CopyRangeFrom(**from, offset, kPiece)) {
    ASSERT_TRUE(done.ok());
    ASSERT_GT(*done, 0);
    ASSERT_LE(*done, kPiece);
    offset += *done;
    // Also ends the loop if a copy keeps reporting progress past the end of the source.
    ASSERT_LE(offset, static_cast<int64_t>(content.size()));
  }
  EXPECT_EQ(offset, static_cast<int64_t>(content.size()));
  // Starting beyond the end copies nothing, and the size check that follows shows it did not
  // lengthen the target either.
  EXPECT_EQ((*to)->CopyRangeFrom(**from, offset + 10, kPiece), 0);
  EXPECT_EQ((*to)->Size(), static_cast<int64_t>(content.size()));
  EXPECT_TRUE((*to)->Close());
  EXPECT_EQ(s.Bytes("COPY"), content);
}

TYPED_TEST_P(FileContract, ANewFileTakesTheOwnerGroupAndModeItIsGiven) {
  auto& s = this->stage_;
  s.MakeFile("USER.BBS", "records");
  const auto directory = s.Open();
  const EntryInfo user = directory->Lookup("USER.BBS", Follow::kNoFollow);
  Result<std::unique_ptr<File>> copy = directory->CreateNew("COPY");
  ASSERT_TRUE(copy.ok());
  // The running user's own owner and group are always given; a system
  // without numbered owners or bits accepts each call and keeps none.
  EXPECT_TRUE((*copy)->SetOwner(user.owner));
  EXPECT_TRUE((*copy)->SetGroup(user.group));
  EXPECT_TRUE((*copy)->SetMode(0640));
  const EntryInfo made = (*copy)->Info();
  EXPECT_EQ(made.owner, user.owner);
  EXPECT_EQ(made.group, user.group);
  // A mode of 0 on the existing file is taken as the sign of a system without permission bits,
  // where the new file must report 0 too.
  EXPECT_EQ(made.mode, user.mode == 0 ? 0u : 0640u);
  EXPECT_EQ(directory->Lookup("COPY", Follow::kNoFollow).mode, made.mode);
}

TYPED_TEST_P(FileContract, AShortWriteAnswersWhatItPut) {
  NICKTOOL_SKIP_IF_REASON(TypeParam::kNoShortWrites);
  auto& s = this->stage_;
  s.MakeFile("USER.BBS", "");
  const auto directory = s.Open();
  Result<std::unique_ptr<File>> file =
      directory->OpenFile("USER.BBS", OpenMode::kReadWrite);
  ASSERT_TRUE(file.ok());
  std::string data;
  for (int i = 0; data.size() < 3000; ++i) data += std::to_string(i) + ',';
  // The stage makes one write stop partway and gives the offset from its error; the fake gives -1
  // if the write was not cut. Both that and a write that put nothing fail the first check.
  const int64_t put = s.CutWrite(**file, data);
  EXPECT_GT(put, 0);
  EXPECT_LT(put, static_cast<int64_t>(data.size()));
  // The whole file is compared, so nothing may lie beyond the offset reported.
  EXPECT_EQ(s.Bytes("USER.BBS"), data.substr(0, static_cast<size_t>(put)));
}

TYPED_TEST_P(FileContract, AFullDiskIsToldAsTheSystemTellsIt) {
  auto& s = this->stage_;
  NICKTOOL_SKIP_IF_REASON(s.MakeFullDisk("FULL"));
  // The parent directory is a temporary that is gone after this statement, so the opened one must
  // work without it.
  const auto full = s.Open()->OpenDirectory("FULL");
  ASSERT_TRUE(full.ok());
  Result<std::unique_ptr<File>> copy = (*full)->CreateNew("COPY");
  // Making the file must succeed even here; only the write of its bytes is to fail.
  ASSERT_TRUE(copy.ok());
  const std::string data(256 * 1024, 'x');
  const Status written =
      (*copy)->WriteAt(0, data.data(), static_cast<int64_t>(data.size()));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().op, IoOp::kWrite);
  EXPECT_EQ(written.error().fault, IoFault::kFailed);
  EXPECT_EQ(written.error().code, TypeParam::kNoSpace);
  // The bytes before the one it names are in the file.
  const int64_t stopped = written.error().offset;
  EXPECT_GE(stopped, 0);
  EXPECT_LT(stopped, static_cast<int64_t>(data.size()));
  // Only the part before the offset is compared, because what lies after it is not promised. If
  // the very first byte failed, both sides are empty.
  EXPECT_EQ(s.Bytes("FULL/COPY").substr(0, static_cast<size_t>(stopped)),
            data.substr(0, static_cast<size_t>(stopped)));
  EXPECT_NE(SystemErrorText(written.error()), "");
}

TYPED_TEST_P(FileContract, OffsetsPastFourGibibytesHold) {
  NICKTOOL_SKIP_IF_REASON(TypeParam::kNoLargeFiles);
  // The 1 is widened first, since shifting a 32-bit int by 32 is undefined.
  constexpr int64_t k4GiB = int64_t{1} << 32;
  auto& s = this->stage_;
  s.MakeFile("BIG.BBS", "start");
  const auto directory = s.Open();
  Result<std::unique_ptr<File>> opened =
      directory->OpenFile("BIG.BBS", OpenMode::kReadWrite);
  ASSERT_TRUE(opened.ok());
  File& file = **opened;
  (void)file.PrepareForWrites();
  // Sparse: the length is set, no bytes are written but the last few.
  if (!file.Truncate(k4GiB + 100)) {
    GTEST_SKIP() << "this file system holds no file past 4 GiB";
  }
  // A length kept in 32 bits would come back as 100.
  EXPECT_EQ(file.Size(), k4GiB + 100);
  EXPECT_TRUE(file.WriteAt(k4GiB + 10, "FAR", 3));
  char buf[8] = {};
  EXPECT_EQ(file.ReadAt(k4GiB + 10, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "FAR");
  // The file ends at 100 past 4 GiB, so 4 of the 8 bytes asked at 96 are left.
  EXPECT_EQ(file.ReadAt(k4GiB + 96, buf, 8), 4);
  EXPECT_EQ(file.ReadAt(k4GiB + 100, buf, 8), 0);
  EXPECT_EQ(file.ReadAt(0, buf, 5), 5);  // the low bytes are not touched
  EXPECT_EQ(std::string(buf, 5), "start");
  // A write starting exactly at the end lengthens the file by its own 3 bytes, from 100 to 103
  // past 4 GiB.
  EXPECT_TRUE(file.WriteAt(k4GiB + 100, "END", 3));
  EXPECT_EQ(file.Size(), k4GiB + 103);
  EXPECT_TRUE(file.Truncate(5));
  EXPECT_TRUE(file.Close());
}

// A new test must be added to this list as well: GoogleTest stops the program with an error when a
// test defined for the suite is not named here.
REGISTER_TYPED_TEST_SUITE_P(
    FileContract, ReadsWritesSizesAndSyncs,
    TheEditingLockIsHeldByOneHandleUntilItCloses,
    AnAccessListIsCopiedAndMatched, AnAccessListIsReadAsEntriesAndSetInOneStep,
    AReservationKeepsLengthAndContent, ACopyBetweenFilesIsWholeOrNotOffered,
    ANewFileTakesTheOwnerGroupAndModeItIsGiven, AShortWriteAnswersWhatItPut,
    AFullDiskIsToldAsTheSystemTellsIt, OffsetsPastFourGibibytesHold);

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_CONTRACT_FILE_CONTRACT_H_
