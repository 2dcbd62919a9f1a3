// SPDX-License-Identifier: MIT
// Layouts drawn from a seed for the access tests: one to four directories
// with owners, groups, modes and access lists drawn from the test accounts
// and root, the user file, the copy --restore reads, sometimes a link, a
// working directory and an account to run the program; and, for every
// twentieth seed, one of behaviour.md's "Layouts that work".
#ifndef NICKTOOL_TESTS_SUPPORT_LAYOUT_GENERATOR_H_
#define NICKTOOL_TESTS_SUPPORT_LAYOUT_GENERATOR_H_

#include <cstdint>
#include <vector>

#include "support/access_layout.h"
#include "support/test_accounts.h"

namespace nicktool::oracle {

// The layout of `seed`, the same on every machine (its own random numbers,
// no library distribution). The accounts give the groups' members. The
// layouts name accounts 1 to 9 only: the tenth, in no group but its own,
// stands for every other user of the system.
Layout GenerateLayout(uint64_t seed, const std::vector<TestAccount>& accounts);

}  // namespace nicktool::oracle

#endif  // NICKTOOL_TESTS_SUPPORT_LAYOUT_GENERATOR_H_
