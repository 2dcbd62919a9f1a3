// SPDX-License-Identifier: MIT
// Temporary names from random bytes, for every system.
#include "platform/temporary_name.h"

namespace nicktool {

// Turns a seed into noise and noise into a name, with no state kept, so equal input gives equal
// names.
TemporaryNoise NoiseFromSeed(uint32_t seed) {
  TemporaryNoise noise{};
  for (size_t i = 0; i < noise.size(); ++i) {
    // The XOR varies the repeating seed bytes: seed 1 gives 1 at index 0, 149 at index 4.
    noise[i] = static_cast<unsigned char>(seed >> ((i % 4) * 8)) ^
               static_cast<unsigned char>(i * 37);
  }
  return noise;
}

std::string TemporaryName(std::string_view prefix, const TemporaryNoise& noise,
                          std::string_view suffix) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name(prefix);
  // The remainder stays within 0 to 61, never reaching the closing NUL.
  for (const unsigned char byte : noise) name += kLetters[byte % 62];
  name += suffix;
  return name;
}

}  // namespace nicktool
