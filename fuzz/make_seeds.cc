// SPDX-License-Identifier: MIT
// make_fuzz_seeds: writes the fuzz target's starting inputs into a
// directory. Each input is one byte choosing the option code (its value
// modulo 6: -L, -LS, -C, -CS, -LSC, -SW) followed by a small user file.
//
//   make_fuzz_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/user_files.h"

namespace {

using nicktool::BuildRecord;
using nicktool::UserEntry;
using nicktool::UserFileOf;

enum Code : char { kL = 0, kLS = 1, kC = 2, kCS = 3, kLSC = 4, kSW = 5 };

// A few ordinary records: a matching alias, another alias, a first alias
// byte of 20, an alias of 21 bytes with no NUL, a name that differs only in
// case from its alias.
std::string Mixed() {
  return UserFileOf({{"SYSOP", "SYSOP"},
                     {"JOHN DOE", "JD"},
                     {"BOB JONES", "\x14OLD"},
                     {"DAVE BROWN", "THE ELEVENTH DOCTOR!!"},
                     {"CAROL WHITE", "carol white"}});
}

// Size bytes of 1 to 8: each record's fields lie inside the one before.
std::string Overlapping() {
  std::string data;
  for (unsigned char size = 1; size <= 8; ++size) {
    UserEntry entry{"NAME" + std::to_string(size),
                    "NAME" + std::to_string(size), size};
    if (size % 2 == 0) entry.alias = "OTHER";
    data += BuildRecord(entry);
  }
  return data;
}

// A record with a size byte of 0 in the middle of the file.
std::string ZeroSize() {
  return UserFileOf(
      {{"SYSOP", "SYSOP"}, {"STUCK", "STUCK", 0}, {"LATER", "L"}});
}

// A last record cut off before its size byte.
std::string CutShort() {
  std::string data = UserFileOf({{"SYSOP", "SYSOP"}, {"EVE BLACK", "EVE"}});
  return data.substr(0, 180 + 100);
}

// Names of 20 or more characters, and fields with no NUL byte at all.
std::string LongFields() {
  const std::string full_name(36, 'N');
  const std::string full_alias(21, 'N');
  return UserFileOf({{"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "SHORT"},
                     {full_name, full_alias},
                     {"TWENTY CHARACTERS!!!", "TWENTY CHARACTERS!!!"}});
}

bool Write(const std::string& dir, const std::string& name, Code code,
           const std::string& user_file) {
  std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
  out.put(code);
  out.write(user_file.data(), static_cast<std::streamsize>(user_file.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const struct {
    const char* name;
    Code code;
    std::string data;
  } seeds[] = {
      {"mixed-L", kL, Mixed()},
      {"mixed-LS", kLS, Mixed()},
      {"mixed-C", kC, Mixed()},
      {"mixed-CS", kCS, Mixed()},
      {"mixed-LSC", kLSC, Mixed()},
      {"mixed-SW", kSW, Mixed()},
      {"overlapping-SW", kSW, Overlapping()},
      {"overlapping-LSC", kLSC, Overlapping()},
      {"zero-size-SW", kSW, ZeroSize()},
      {"cut-short-SW", kSW, CutShort()},
      {"long-fields-SW", kSW, LongFields()},
      {"long-fields-CS", kCS, LongFields()},
      {"empty-L", kL, ""},
  };
  for (const auto& seed : seeds) {
    if (!Write(dir, seed.name, seed.code, seed.data)) {
      std::fprintf(stderr, "make_fuzz_seeds: cannot write %s/%s\n", argv[1],
                   seed.name);
      return 1;
    }
  }
  return 0;
}
