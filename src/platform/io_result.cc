// SPDX-License-Identifier: MIT
// The words for what a failed call was doing, and for the failures that no
// system error stands behind.
#include "platform/io_result.h"

namespace nicktool {

// Turns the two enums of a failed call into fixed English words: one function for what the call
// was doing, the other for how it failed. Both are plain switches that keep no state and allocate
// nothing. The views they return point at string literals, so they stay valid for the whole run.
std::string_view IoOpName(IoOp op) {
  switch (op) {
    case IoOp::kOpenStart:
      return "open start directory";
    case IoOp::kListNames:
      return "list names";
    case IoOp::kLookUp:
      return "look up";
    case IoOp::kLookAt:
      return "look at";
    case IoOp::kOpen:
      return "open";
    case IoOp::kCreate:
      return "create";
    case IoOp::kRename:
      return "rename";
    case IoOp::kRemove:
      return "remove";
    case IoOp::kReadLink:
      return "read link";
    case IoOp::kReadOwnName:
      return "read own name";
    case IoOp::kRead:
      return "read";
    case IoOp::kWrite:
      return "write";
    case IoOp::kSize:
      return "read size";
    case IoOp::kTruncate:
      return "set length";
    case IoOp::kSync:
      return "sync";
    case IoOp::kSyncFileSystem:
      return "sync file system";
    case IoOp::kLock:
      return "lock";
    case IoOp::kPrepareForWrites:
      return "open for writing";
    case IoOp::kSetOwner:
      return "set owner";
    case IoOp::kSetGroup:
      return "set group";
    case IoOp::kSetMode:
      return "set mode";
    case IoOp::kReadAccessList:
      return "read access list";
    case IoOp::kSetAccessList:
      return "set access list";
    case IoOp::kCopyAccessList:
      return "copy access list";
    case IoOp::kReserve:
      return "reserve space";
    case IoOp::kCopy:
      return "copy";
    case IoOp::kClose:
      return "close";
  }
  // Reached only by a value outside the cases above, such as a number cast to IoOp. With no
  // default label, a compiler that checks enum switches can warn when a new IoOp lacks its case.
  return "call";
}

// Goes by the fault alone and never sees the error's code, so kFailed gives just "failed" whatever
// the system reported.
std::string_view IoFaultWords(IoFault fault) {
  switch (fault) {
    case IoFault::kFailed:
      return "failed";
    case IoFault::kEndedBySignal:
      return "ended by a signal";
    case IoFault::kNotOffered:
      return "not offered by this system";
    case IoFault::kExists:
      return "the name is taken";
    case IoFault::kRefused:
      return "refused";
    case IoFault::kHeldByAnother:
      return "held by another run";
    case IoFault::kNoSuchName:
      return "no such file or directory";
    case IoFault::kWrongKind:
      return "not the kind of file asked for";
  }
  // An unlisted fault reads the same as kFailed.
  return "failed";
}

}  // namespace nicktool
