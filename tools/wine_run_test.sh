#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks tools/wine_run.sh with a stand-in for wine: a run that fails with
# nothing on standard output (Wine's own message on standard error or none),
# or with only Wine's start failure there, is tried once more and the try
# reported, one that printed and failed is not, every exit status and byte of output passes through, output
# comes through while the program still runs, and a listing is still tried
# up to three times.
#
#   tools/wine_run_test.sh [REPO]
set -u

repo=${1:-$(cd "$(dirname "$0")/.." && pwd)}
wine_run=$repo/tools/wine_run.sh
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# The stand-in: "wine SCENARIO [ARGUMENT...]" acts as SCENARIO says, and
# counts its calls in $work/calls.
cat >"$work/wine" <<'EOF'
#!/bin/sh
state=$FAKE_WINE_STATE
calls=$(($(cat "$state/calls" 2>/dev/null || echo 0) + 1))
echo "$calls" >"$state/calls"
case $1 in
  silent-once)
    [ "$calls" -eq 1 ] && exit 1
    printf 'ran\nno newline at the end'
    printf 'said on stderr\n' >&2
    exit 0
    ;;
  silent-then-42) [ "$calls" -eq 1 ] && exit 1; exit 42 ;;
  silent-always) exit 1 ;;
  output-fails) printf 'out\n'; exit 3 ;;
  errors-fail) printf 'err\n' >&2; exit 4 ;;
  launch-fails-once)
    if [ "$calls" -eq 1 ]; then
      printf 'ShellExecuteEx failed: Internal error.\n' >&2
      exit 1
    fi
    printf 'ran\n'
    exit 0
    ;;
  start-fails-once)
    # Wine's start.exe, when Wine could not load the program, says so on
    # standard output.
    if [ "$calls" -eq 1 ]; then
      printf 'ShellExecuteEx failed: Internal error.\n'
      exit 1
    fi
    printf '[==========] ran\n'
    exit 0
    ;;
  test-says-shell) printf '[==========] x\nShellExecuteEx failed\n'; exit 1 ;;
  succeeds) printf 'a\n\nb\n'; exit 0 ;;
  streams)
    printf 'first\n'
    i=0
    while [ ! -e "$state/go" ] && [ "$i" -lt 100 ]; do
      sleep 0.1
      i=$((i + 1))
    done
    [ -e "$state/go" ] || exit 5
    printf 'second\n'
    exit 0
    ;;
  list-silent-twice)
    [ "$calls" -le 2 ] && exit 1
    printf 'Suite.\n  Test\n'
    exit 0
    ;;
esac
exit 99
EOF
chmod +x "$work/wine"
export FAKE_WINE_STATE="$work"

failures=0
fail() {
  echo "wine_run_test: $scenario: $*" >&2
  failures=$((failures + 1))
}

# Runs wine_run.sh on SCENARIO with ARGUMENT..., then checks the exit
# status, the standard output (exactly), the number of calls, and whether
# standard error reports a try again (yes or no).
check() {
  scenario=$1 want_status=$2 want_out=$3 want_calls=$4 want_retry=$5
  shift 5
  rm -f "$work/calls"
  "$wine_run" "$work/wine" "$scenario" "$@" >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -eq "$want_status" ] ||
    fail "status $status, not $want_status"
  printf '%s' "$want_out" >"$work/want"
  cmp -s "$work/out" "$work/want" ||
    fail "output '$(cat "$work/out")', not '$want_out'"
  calls=$(cat "$work/calls" 2>/dev/null || echo 0)
  [ "$calls" -eq "$want_calls" ] || fail "$calls calls, not $want_calls"
  if grep -q 'trying' "$work/err"; then retried=yes; else retried=no; fi
  [ "$retried" = "$want_retry" ] ||
    fail "try again reported: $retried; standard error: $(cat "$work/err")"
}

nl='
'
check silent-once 0 "ran${nl}no newline at the end" 2 yes --gtest_filter=A.B
grep -q '^said on stderr$' "$work/err" || fail "the retry's stderr is lost"
check silent-then-42 42 "" 2 yes --gtest_filter=A.B
check silent-always 1 "" 2 yes --gtest_filter=A.B
check output-fails 3 "out$nl" 1 no --gtest_filter=A.B
check errors-fail 4 "" 2 yes --gtest_filter=A.B
[ "$(grep -c '^err$' "$work/err")" = 2 ] ||
  fail "stderr '$(cat "$work/err")', not each try's 'err'"
check launch-fails-once 0 "ran$nl" 2 yes --gtest_filter=A.B
grep -q 'ShellExecuteEx' "$work/err" || fail "Wine's own message is lost"
check start-fails-once 0 \
  "ShellExecuteEx failed: Internal error.$nl[==========] ran$nl" 2 yes \
  --gtest_filter=A.B
check test-says-shell 1 "[==========] x${nl}ShellExecuteEx failed$nl" 1 no \
  --gtest_filter=A.B
check succeeds 0 "a$nl${nl}b$nl" 1 no --gtest_filter=A.B
check list-silent-twice 0 "Suite.$nl  Test$nl" 3 yes --gtest_list_tests
check silent-always 1 "$nl" 3 yes --gtest_list_tests

# Output is passed through while the program runs: the stand-in goes on only
# once its first line has come out of wine_run.sh.
scenario=streams
rm -f "$work/calls" "$work/go"
"$wine_run" "$work/wine" streams --gtest_filter=A.B >"$work/out" 2>"$work/err" &
runner=$!
i=0
while ! grep -q first "$work/out" && [ "$i" -lt 100 ]; do
  sleep 0.1
  i=$((i + 1))
done
grep -q first "$work/out" || fail "the first line did not come while it ran"
touch "$work/go"
wait "$runner"
status=$?
[ "$status" -eq 0 ] || fail "status $status, not 0"
[ "$(cat "$work/out")" = "first${nl}second" ] ||
  fail "output '$(cat "$work/out")'"

if [ "$failures" -ne 0 ]; then
  echo "wine_run_test: $failures failures" >&2
  exit 1
fi
echo "wine_run_test: every case passed"
