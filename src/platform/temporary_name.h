// SPDX-License-Identifier: MIT
// The names of new temporary files, made the same way on every system: a
// fixed prefix, random letters and digits, and a suffix where the system
// wants one. Each system supplies only the randomness.
#ifndef NICKTOOL_PLATFORM_TEMPORARY_NAME_H_
#define NICKTOOL_PLATFORM_TEMPORARY_NAME_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nicktool {

// The random bytes one name is made from, one letter or digit each.
inline constexpr size_t kTemporaryNoiseBytes = 12;
using TemporaryNoise = std::array<unsigned char, kTemporaryNoiseBytes>;

// Bytes spread from `seed`, for a system whose randomness could not be had:
// they differ wherever the seed does. The exclusive create keeps a clash
// from doing harm. Pure; never fails.
TemporaryNoise NoiseFromSeed(uint32_t seed);

// `prefix`, then one of the 62 ASCII letters and digits for each byte of
// `noise`, then `suffix`. A name no entry is likely to have. Pure; never
// fails.
std::string TemporaryName(std::string_view prefix, const TemporaryNoise& noise,
                          std::string_view suffix = {});

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_TEMPORARY_NAME_H_
