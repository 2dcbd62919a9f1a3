#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times nicktool against `cat FILE > /dev/null` of the same warm file: the
# listings (-L, -LS) on a 1,000,000-record user file, clearing the matching
# aliases (-CS, backup included) on a fresh copy of it, and swapping (-SW) on
# a fresh copy of a 100,000-record file. Runs are interleaved with cat's and
# the median of the per-round ratios is reported, with each run's peak
# resident memory. "-CS" is also set against what its backup stands for:
# `cp` of the same file, `sync` and `mv` over the old backup, timed in the
# same rounds. "-L" is also set against bench/list_baseline.c, the least a
# C program can do to write the same listing (its output is checked to be
# byte for byte nicktool's), timed in the same rounds. The looks
# (--duplicates, --check) are set against -L on the same file in the same
# rounds, and their peak memory also taken on a 1,000,000-record file in
# which every record has an alias.
#
#   bench/run_bench.sh [ROUNDS]      (default 7)
#
# NICKTOOL_BENCH_BUILD overrides the build directory (default build-bench/).
set -euo pipefail

rounds=${1:-7}
if [[ ! $rounds =~ ^[0-9]+$ ]] || [ "$rounds" -eq 0 ]; then
  echo "usage: $0 [ROUNDS]" >&2
  exit 2
fi

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${NICKTOOL_BENCH_BUILD:-$repo/build-bench}

# make_user_file is built with the tests (it uses their user files), so the
# tests are configured in, but only the two programs are built.
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DNICKTOOL_TESTS=ON >/dev/null
cmake --build "$build" --target nicktool make_user_file -j2 >/dev/null
nicktool=$build/nicktool
make_user_file=$build/tests/make_user_file
baseline=$build/list_baseline
${CC:-cc} -std=c11 -O2 -Wall -Wextra -o "$baseline" "$repo/bench/list_baseline.c"

work=$(mktemp -d "${TMPDIR:-/tmp}/nicktool-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The program takes the file name from its command line and upper-cases it;
# upper-case names in the working directory keep the lookup plain.
cd "$work"
echo "generating user files in $work"
"$make_user_file" bench BIG.BBS 1000000
"$make_user_file" bench SMALL.BBS 100000
"$make_user_file" aliased ALIASED.BBS 1000000

# Microseconds on a clock that does not fork to be read.
now_us() {
  if [ -n "${EPOCHREALTIME:-}" ]; then
    local t=${EPOCHREALTIME/[.,]/}
    echo $((10#$t))
  else
    echo $(($(date +%s%N) / 1000))
  fi
}

# Runs a command with stdin from /dev/null and stdout to /dev/null and
# prints its wall time in microseconds.
time_us() {
  local start end
  start=$(now_us)
  "$@" </dev/null >/dev/null
  end=$(now_us)
  echo $((end - start))
}

# Peak resident memory of a command, in KiB.
peak_kib() {
  if /usr/bin/time -f %M true >/dev/null 2>&1; then
    /usr/bin/time -f %M -o "$work/rss" "$@" </dev/null >/dev/null
    tail -n 1 "$work/rss"
  else
    python3 -c '
import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdin=subprocess.DEVNULL,
               stdout=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
  fi
}

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{v[NR] = $1}
  END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.4f", a / b}'; }

# Fresh copies for the writing runs, made before the clock starts; the old
# backup goes too, so every run makes its backup the same way.
fresh() {
  rm -f "$2" "${2%.*}.BAK"
  cp "$1" "$2"
}

declare -A times ratios
record() { # record KEY MICROSECONDS OTHER_MICROSECONDS (cat, or the C baseline)
  times[$1]+="$2 "
  times[$1.cat]+="$3 "
  ratios[$1]+="$(ratio "$2" "$3") "
}

# One untimed pass warms the files and shows the closing lines.
fresh BIG.BBS WORK.BBS
fresh SMALL.BBS SWAP.BBS
declare -A summary
for run in "BIG.BBS -L" "BIG.BBS -LS" "WORK.BBS -CS" "SWAP.BBS -SW"; do
  # shellcheck disable=SC2086 # the file and the option are two words
  summary[$run]=$("$nicktool" $run </dev/null | tail -n 1 | tr -d '\r')
done
cat BIG.BBS SMALL.BBS >/dev/null
# The baseline must write what nicktool writes, or the ratio means nothing.
"$nicktool" BIG.BBS -L </dev/null >LIST.NICK
"$baseline" BIG.BBS >LIST.C
if ! cmp LIST.NICK LIST.C; then
  echo "$baseline does not write what nicktool -L writes" >&2
  exit 1
fi
rm -f LIST.NICK LIST.C

echo "timing $rounds interleaved rounds"
for ((i = 1; i <= rounds; i++)); do
  c=$(time_us cat BIG.BBS)
  b=$(time_us "$baseline" BIG.BBS)
  l=$(time_us "$nicktool" BIG.BBS -L)
  record L "$l" "$c"
  record LC "$l" "$b"
  c=$(time_us cat BIG.BBS)
  record LS "$(time_us "$nicktool" BIG.BBS -LS)" "$c"
  fresh BIG.BBS WORK.BBS
  c=$(time_us cat WORK.BBS)
  record CS "$(time_us "$nicktool" WORK.BBS -CS)" "$c"
  fresh SMALL.BBS SWAP.BBS
  c=$(time_us cat SWAP.BBS)
  record SW "$(time_us "$nicktool" SWAP.BBS -SW)" "$c"
  # The same copy made by hand, on the same kind of fresh file; then -CS
  # again right after it, so the pair meets the same disk.
  fresh BIG.BBS WORK.BBS
  c=$(time_us sh -c 'cp WORK.BBS WORK.TMP && sync && mv WORK.TMP WORK.BAK')
  fresh BIG.BBS WORK.BBS
  record CP "$(time_us "$nicktool" WORK.BBS -CS)" "$c"
  l=$(time_us "$nicktool" BIG.BBS -L)
  record DU "$(time_us "$nicktool" BIG.BBS --duplicates)" "$l"
  l=$(time_us "$nicktool" BIG.BBS -L)
  record CK "$(time_us "$nicktool" BIG.BBS --check)" "$l"
done

declare -A rss
rss[L]=$(peak_kib "$nicktool" BIG.BBS -L)
rss[LS]=$(peak_kib "$nicktool" BIG.BBS -LS)
fresh BIG.BBS WORK.BBS
rss[CS]=$(peak_kib "$nicktool" WORK.BBS -CS)
fresh SMALL.BBS SWAP.BBS
rss[SW]=$(peak_kib "$nicktool" SWAP.BBS -SW)
rss[cat]=$(peak_kib cat BIG.BBS)
rss[DU]=$(peak_kib "$nicktool" BIG.BBS --duplicates)
rss[CK]=$(peak_kib "$nicktool" BIG.BBS --check)
rss[DUA]=$(peak_kib "$nicktool" ALIASED.BBS --duplicates)
rss[CKA]=$(peak_kib "$nicktool" ALIASED.BBS --check)

echo
for run in "BIG.BBS -L" "BIG.BBS -LS" "WORK.BBS -CS" "SWAP.BBS -SW"; do
  printf '%-13s %s\n' "${run#* }:" "${summary[$run]}"
done
echo
printf '%-5s %9s %11s %9s %7s %10s\n' run records "nicktool ms" "cat ms" ratio \
  "peak RSS"
for key in L LS CS SW; do
  records=1000000
  [ "$key" = SW ] && records=100000
  printf '%-5s %9d %11.1f %9.1f %7.2f %7.1f MiB\n' "-$key" "$records" \
    "$(median <<<"${times[$key]}" | awk '{print $1 / 1000}')" \
    "$(median <<<"${times[$key.cat]}" | awk '{print $1 / 1000}')" \
    "$(median <<<"${ratios[$key]}")" \
    "$(awk -v k="${rss[$key]}" 'BEGIN {print k / 1024}')"
done
printf '%-5s %9s %11s %9s %7s %7.1f MiB\n' cat "" "" "" "" \
  "$(awk -v k="${rss[cat]}" 'BEGIN {print k / 1024}')"
echo
printf '%-5s %9s %11s %9s %7s\n' run records "nicktool ms" "C ms" ratio
printf '%-5s %9d %11.1f %9.1f %7.2f\n' "-L" 1000000 \
  "$(median <<<"${times[LC]}" | awk '{print $1 / 1000}')" \
  "$(median <<<"${times[LC.cat]}" | awk '{print $1 / 1000}')" \
  "$(median <<<"${ratios[LC]}")"
echo
printf '%-5s %9s %11s %9s %7s\n' run records "nicktool ms" "cp+sync+mv" ratio
printf '%-5s %9d %11.1f %9.1f %7.2f\n' "-CS" 1000000 \
  "$(median <<<"${times[CP]}" | awk '{print $1 / 1000}')" \
  "$(median <<<"${times[CP.cat]}" | awk '{print $1 / 1000}')" \
  "$(median <<<"${ratios[CP]}")"
echo
printf '%-13s %9s %7s %11s %11s\n' run records "vs -L" "peak RSS" \
  "all aliased"
for key in DU CK; do
  name=--duplicates
  [ "$key" = CK ] && name=--check
  printf '%-13s %9d %7.2f %7.1f MiB %7.1f MiB\n' "$name" 1000000 \
    "$(median <<<"${ratios[$key]}")" \
    "$(awk -v k="${rss[$key]}" 'BEGIN {print k / 1024}')" \
    "$(awk -v k="${rss[${key}A]}" 'BEGIN {print k / 1024}')"
done
echo "(ratio: median over $rounds rounds of nicktool's time over the other" \
  "command's on the same file, both timed in the same round; targets: -L at" \
  "most 1.1 times the C baseline, -LS at most 1.1 times cat, peak RSS under" \
  "16 MB; -CS at most 1.25 times cp + sync + mv of the same file; the looks" \
  "at most 2 times -L, peak RSS under 16 MB and 32 bytes an alias: 48 MB" \
  "all aliased)"
