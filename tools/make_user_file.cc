// SPDX-License-Identifier: MIT
// make_user_file: writes a user file for samples and benchmarks.
//
//   make_user_file sample FILE          the bundled sample's records
//   make_user_file bench FILE COUNT     COUNT 180-byte records: one in ten
//                                       with an alias, one in a hundred of
//                                       those equal to the name
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/record_builder.h"

namespace {

std::vector<nicktool::UserEntry> SampleRecords() {
  using nicktool::UserEntry;
  return {
      UserEntry{"SYSOP", "SYSOP"},
      UserEntry{"JOHN DOE", "JD"},
      UserEntry{"MARY SMITH", ""},
      UserEntry{"ALICE COOPER", "ALICE COOPER"},
      UserEntry{"BOB JONES", "\x14OLD ALIAS"},
      UserEntry{"CAROL WHITE", "carol white"},
      UserEntry{"DAVE BROWN", "THE ELEVENTH DOCTOR!!"},  // 21 bytes, no NUL
      UserEntry{"EVE BLACK", "EVE"},
      UserEntry{"FRANK MILLER", "FRANK MILLER"},
      UserEntry{"GRACE HOPPER", "AMAZING GRACE"},
      UserEntry{"HENRY FORD", ""},
      UserEntry{"IRIS WEST", "FLASH FAN"},
  };
}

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
    for (const auto& entry : SampleRecords()) data += BuildRecord(entry);
  } else if (what == "bench" && argc == 4) {
    const long count = std::strtol(argv[3], nullptr, 10);
    data.reserve(static_cast<size_t>(count) * 180);
    for (long i = 0; i < count; ++i) {
      nicktool::UserEntry entry;
      entry.name = "USER NUMBER " + std::to_string(i);
      if (i % 10 == 0) {
        entry.alias =
            (i % 1000 == 0) ? entry.name : "HANDLE" + std::to_string(i);
      }
      data += BuildRecord(entry);
    }
  } else {
    std::fprintf(stderr,
                 "usage: make_user_file sample FILE\n"
                 "       make_user_file bench FILE COUNT\n");
    return 2;
  }
  if (!WriteFile(argv[2], data)) {
    std::fprintf(stderr, "make_user_file: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
