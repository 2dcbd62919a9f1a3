#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a cross-built Windows test program under Wine: wine_run.sh WINE
# PROGRAM [ARGUMENT...]. CTest uses it as the emulator of the Windows build.
#
# A test run is passed straight through, so its exit status is the test's.
# Only the listing of a program's tests (--gtest_list_tests, which ctest asks
# for before it runs any test) is tried again, and only when it fails with no
# output at all: listing has no side effects, a test program that reaches its
# main() always prints a first line, and once in a while Wine ends a
# just-started process with status 1 before that, which would otherwise fail
# the whole test run before a single test ran. A listing that fails with
# output, or three times in a row, is a real failure and is reported as one,
# with what Wine said on the last try.
set -u
wine=$1
shift

case " $* " in
  *" --gtest_list_tests "*) ;;
  *) exec "$wine" "$@" ;;
esac

errors=$(mktemp) || exit 1
trap 'rm -f "$errors"' EXIT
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
