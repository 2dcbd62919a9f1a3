// nicktool: lists, clears or swaps the aliases in a board's USER.BBS.
#include "cli/run.h"
#include "platform/posix_system.h"

int main(int argc, char** argv) {
  nicktool::PosixSystem system(argc, argv);
  return nicktool::RunProgram(system);
}
