// SPDX-License-Identifier: MIT
// make_user_file: writes a user file for samples and benchmarks.
//
//   make_user_file sample FILE          the bundled sample's records
//   make_user_file bench FILE COUNT     COUNT 180-byte records: one in ten
//                                       with an alias, one in a hundred of
//                                       those equal to the name
//   make_user_file aliased FILE COUNT   COUNT 180-byte records, each with an
//                                       alias of its own
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/user_files.h"

namespace {

bool WriteFile(const char* path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  std::string data;
  if (what == "sample" && argc == 3) {
    data = nicktool::UserFileOf(nicktool::BundledSampleRecords());
  } else if (what == "bench" && argc == 4) {
    data = nicktool::PatternedUserFile(
        {.count = static_cast<int>(std::strtol(argv[3], nullptr, 10)),
         .name_prefix = "USER NUMBER ",
         .same_every = 1000,
         .other_every = 10,
         .other_prefix = "HANDLE"});
  } else if (what == "aliased" && argc == 4) {
    data = nicktool::PatternedUserFile(
        {.count = static_cast<int>(std::strtol(argv[3], nullptr, 10)),
         .name_prefix = "USER NUMBER ",
         .other_every = 1,
         .other_prefix = "HANDLE"});
  } else {
    std::fprintf(stderr,
                 "usage: make_user_file sample FILE\n"
                 "       make_user_file bench FILE COUNT\n"
                 "       make_user_file aliased FILE COUNT\n");
    return 2;
  }
  if (!WriteFile(argv[2], data)) {
    std::fprintf(stderr, "make_user_file: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
