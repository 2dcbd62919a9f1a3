#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a product file under src/ includes one of our folders that is
# above its own layer, or a sibling layer. The layers, from the bottom, as
# the build links them (src/CMakeLists.txt):
#
#   core <- platform <- console, files <- scan, guard <- cli <- main
#
# core includes nothing of ours; console and files are siblings above
# platform, and scan and guard siblings above both: neither of a pair
# includes the other. Inside platform/, the shared files (system.h and the
# others at its top) include no platform folder, and each platform's folder
# includes only itself and the shared files. Unit tests (*_test.cc), tests/
# and fuzz/ may include anything; what a unit test links is its layer's and
# those below (tests/CMakeLists.txt).
#
#   tools/check_layers.sh [REPO]
set -euo pipefail

repo=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$repo/src"

rank() {
  case $1 in
    core) echo 0 ;;
    platform) echo 1 ;;
    console | files) echo 2 ;;
    scan | guard) echo 3 ;;
    cli) echo 4 ;;
    main) echo 5 ;;
    *) echo -1 ;;
  esac
}

# The platform folder a path under platform/ lies in ("" for the shared files).
platform_of() {
  local rest=${1#platform/}
  [ "${rest#*/}" = "$rest" ] && return
  echo "${rest%%/*}"
}

status=0
checked=0
while IFS= read -r file; do
  case $file in *_test.cc) continue ;; esac
  layer=${file%%/*}
  [ "$layer" = "$file" ] && layer=main # src/main.cc
  own=$(rank "$layer")
  if [ "$own" -lt 0 ]; then
    echo "check_layers: $file is in no layer (add its folder to $0)" >&2
    status=1
    continue
  fi
  while IFS= read -r line; do
    target=${line#*\"}
    target=${target%%\"*}
    folder=${target%%/*}
    [ "$folder" = "$target" ] && folder=none
    r=$(rank "$folder")
    bad=
    if [ "$r" -lt 0 ]; then
      bad="names no layer folder"
    elif [ "$folder" != "$layer" ] && [ "$r" -ge "$own" ]; then
      bad="is not below the $layer layer"
    elif [ "$layer" = platform ] && [ "$folder" = platform ]; then
      want=$(platform_of "$target")
      mine=$(platform_of "$file")
      if [ -n "$want" ] && [ -z "$mine" ]; then
        bad="is one platform's own folder"
      elif [ -n "$want" ] && [ "$want" != "$mine" ]; then
        bad="is another platform's folder"
      fi
    fi
    if [ -n "$bad" ]; then
      echo "check_layers: src/$file includes \"$target\", which $bad" >&2
      status=1
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
  checked=$((checked + 1))
done < <(find . -type f \( -name '*.cc' -o -name '*.h' \) | sed 's#^\./##' | sort)

if [ "$checked" -eq 0 ]; then
  echo "check_layers: no sources found under $repo/src" >&2
  exit 1
fi
[ "$status" -eq 0 ] && echo "check_layers: $checked files, every include points down"
exit "$status"
