#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the user-file fuzz target with clang in build-fuzz/ and runs it for a
# number of seconds on a scratch copy of fuzz/seeds/; any finding fails the
# run. Skips (exit 0) when clang++ or its libFuzzer runtime is missing.
#
#   fuzz/run_fuzz.sh SECONDS [extra libFuzzer args]
set -euo pipefail

usage() {
  echo "usage: $0 SECONDS [extra libFuzzer args]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
seconds=$1
shift
if [[ ! $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then usage; fi

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build-fuzz
corpus=$build/corpus-run
artifacts=$build/findings

skip() {
  echo "run_fuzz.sh: fuzzing skipped: $*"
  exit 0
}

# True when clang++ can build and link a libFuzzer target.
fuzzer_links() {
  local dir ok=1
  dir=$(mktemp -d)
  cat >"$dir/probe.cc" <<'EOF'
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
EOF
  if clang++ -fsanitize=fuzzer "$dir/probe.cc" -o "$dir/probe" \
    >/dev/null 2>&1; then
    ok=0
  fi
  rm -rf "$dir"
  return $ok
}

command -v clang++ >/dev/null || skip "clang++ not found"
command -v cmake >/dev/null || skip "cmake not found"

if ! fuzzer_links; then
  # The runtime comes with clang's own version number in the package name.
  major=$(clang++ -dumpversion 2>/dev/null | cut -d. -f1)
  package=libclang-rt-${major:-14}-dev
  # CI runs as root on Debian: try to install the runtime, but a failed
  # install only skips the run.
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null &&
    command -v dpkg >/dev/null && ! dpkg -s "$package" >/dev/null 2>&1; then
    echo "run_fuzz.sh: installing $package"
    if ! { apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$package"; } \
      </dev/null; then
      skip "could not install $package"
    fi
  fi
  fuzzer_links || skip "clang++ cannot link -fsanitize=fuzzer ($package missing?)"
fi

cmake -S "$repo" -B "$build" \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNICKTOOL_FUZZ=ON \
  -DNICKTOOL_TESTS=OFF >/dev/null
cmake --build "$build" --target user_file_fuzzer -j2

# The fuzzer adds the inputs it finds to its first corpus directory, so it
# works on a copy and the seeds in the repository stay as they are.
rm -rf "$corpus"
mkdir -p "$corpus" "$artifacts"
cp "$repo"/fuzz/seeds/* "$corpus"/

echo "run_fuzz.sh: fuzzing for ${seconds}s"
if ! "$build/fuzz/user_file_fuzzer" \
  -max_total_time="$seconds" \
  -timeout=20 \
  -max_len=4096 \
  -rss_limit_mb=2048 \
  -print_final_stats=1 \
  -artifact_prefix="$artifacts/" \
  "$@" "$corpus"; then
  echo "run_fuzz.sh: the fuzzer found a fault; the input is in $artifacts/" >&2
  ls -lt "$artifacts" >&2
  exit 1
fi
echo "run_fuzz.sh: no findings in ${seconds}s"
