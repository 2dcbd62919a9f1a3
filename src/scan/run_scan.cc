// SPDX-License-Identifier: MIT
// The record walk over the user file under the failure trap, between the
// checks that its name still refers to it, then the sync and the close.
#include "scan/run_scan.h"

#include <optional>

#include "files/user_file.h"
#include "scan/field_io.h"
#include "scan/scan_walk.h"
#include "scan/trap_message.h"

namespace nicktool {

ScanOutcome<ScanTally> RunScan(Process& process, Clock& clock,
                               ConsoleWriter& out, const Invocation& invocation,
                               FoundFile* user_file, std::string_view refused) {
  ScanTally tally;
  File* file = user_file != nullptr ? user_file->file.get() : nullptr;
  const bool edits = WritesUserFile(invocation.option);
  bool synced = false;  // the sync after the walk was tried
  std::optional<BlockFieldIo> io;
  // A write to the file was tried, so its bytes may need sending to disk.
  const auto wrote = [&io] { return io && io->Wrote(); };
  std::optional<ZeroSizeStop> zero_stop;
  try {
    if (file == nullptr) throw FileFailure();
    // The file held since the start must still be the one its name refers
    // to: one put in its place (a board rewriting its file, say) is not
    // written, and the edits would not be seen under that name.
    if (edits && !StillNamed(*user_file)) throw FileFailure(kNoLongerNamed);
    // Where the file cannot be made ready, its writes fail and say why.
    if (edits) (void)file->PrepareForWrites();
    io.emplace(*file);
    if (edits) io->HoldLength();
    RecordWalk walk(
        invocation.option, *io, out, tally,
        [&process] { return process.TerminationPending(); },
        [&clock] { return clock.ResumedSinceLastAsked(); });
    (void)walk.Run();
    zero_stop = ZeroSizeStopAt(*file, walk.zero_size_at(), tally.passes);
    // The edits reach the disk before the run reports them.
    synced = true;
    if (wrote()) ThrowIfFailed(file->Sync());
    const bool replaced = edits && !StillNamed(*user_file);
    ThrowIfFailed(file->Close());
    if (replaced) throw FileFailure(kNoLongerNamed);
  } catch (const FileFailure& failure) {
    // The edits made before the failure stay (and a record whose write
    // failed has had its old bytes put back), and reach the disk as well,
    // as far as the system still lets them.
    if (file != nullptr && !synced && wrote()) (void)file->Sync();
    // A read that waited, ended by a termination signal: the run ends by
    // the signal as it would between two records, with no message.
    if (failure.by_signal()) return {std::nullopt};
    PrintCannotUse(out, invocation.user_file.shown,
                   file == nullptr ? refused : "");
    return {std::nullopt, FailureOn(failure, invocation.user_file.typed),
            wrote(),      "",
            std::nullopt, failure.found()};
  }
  return {tally, std::nullopt, wrote(), "", zero_stop};
}

}  // namespace nicktool
