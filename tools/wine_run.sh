#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a cross-built Windows test program under Wine: wine_run.sh WINE
# PROGRAM [ARGUMENT...]. CTest uses it as the emulator of the Windows build.
#
# Once in a while Wine ends a just-started process with status 1 before it
# reaches main(), and so before it prints anything of its own (Wine may say
# why on standard error). A test program that reaches its main() always
# prints a first line on standard output, so a run that fails with nothing
# there never ran the program, and it is tried again; each try again is
# reported on standard error. The exit status is always the last try's own.
#
# - The listing of a program's tests (--gtest_list_tests, which ctest asks
#   for before it runs any test, and which has no side effects) is tried up
#   to three times when it fails with nothing on standard output (what Wine
#   said on standard error aside): one such failure would otherwise fail the
#   whole test run before a single test ran. Its output is captured and
#   passed on at the end, with what Wine said on the last try.
# - Any other run (a test) is tried once more when it fails with nothing on
#   standard output, or with only Wine's own "ShellExecuteEx failed" there
#   (Wine's start.exe says it when Wine could not load the program, and
#   Google Test's "[==========]" banner never came): both came before the
#   program's main(). One that printed anything else on standard output is
#   never tried again. Its output is passed through as it comes, a copy kept
#   only to tell what there was.
set -u
wine=$1
shift

scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT

case " $* " in
  *" --gtest_list_tests "*) ;;
  *)
    # One run: standard output and standard error each go through a tee
    # that keeps a copy; the exit status is left in a file, as a pipeline
    # has only its last command's.
    run_once() {
      rm -f "$scratch/status"
      {
        {
          "$wine" "$@" 2>&1 1>&3 3>&-
          echo $? >"$scratch/status"
        } | tee "$scratch/err" >&2
      } 3>&1 | tee "$scratch/out"
      status=$(cat "$scratch/status" 2>/dev/null) || status=1
    }
    # Wine's start.exe, which Wine falls back on when it cannot load the
    # program, says so on standard output, and a test program's first line
    # (Google Test's banner) never came.
    not_started() {
      [ ! -s "$scratch/out" ] ||
        { grep -q 'ShellExecuteEx failed' "$scratch/out" &&
          ! grep -q '^\[==========\]' "$scratch/out"; }
    }
    run_once "$@"
    if [ "$status" -ne 0 ] && not_started; then
      echo "wine_run.sh: $1 ended with status $status before it reached" \
        "main(); trying it once more" >&2
      sleep 1
      run_once "$@"
    fi
    exit "$status"
    ;;
esac

errors=$scratch/errors
try=1
while :; do
  if listing=$("$wine" "$@" 2>"$errors"); then
    printf '%s\n' "$listing"
    exit 0
  else
    status=$?
  fi
  if [ -n "$listing" ] || [ "$try" -ge 3 ]; then
    cat "$errors" >&2
    printf '%s\n' "$listing"
    exit "$status"
  fi
  echo "wine_run.sh: listing the tests of $1 ended with status $status" \
    "and no output (try $try of 3); trying again" >&2
  try=$((try + 1))
  sleep 1
done
