// SPDX-License-Identifier: MIT
// nicktool: lists, clears or swaps the aliases in a board's USER.BBS.
#include "cli/run.h"

int main(int argc, char** argv) { return nicktool::RunProgram(argc, argv); }
