#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a product file under src/ includes one of our folders that is
# above its own layer, or a sibling layer. The layers, from the bottom:
#
#   core <- platform <- console <- files <- scan | guard <- cli <- main
#
# core includes nothing of ours; files (the path rules, the walk to the user
# file, the trust rule) includes only platform and core, not console; scan
# and guard are siblings and include neither each other. Inside platform/,
# the shared files (system.h and the others at its top) include no platform
# folder, and each platform's folder includes only itself and the shared
# files. Unit tests (*_test.cc), tests/ and fuzz/ may
# include anything.
#
#   tools/check_layers.sh [REPO]
set -euo pipefail

repo=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$repo/src"

rank() {
  case $1 in
    core) echo 0 ;;
    platform) echo 1 ;;
    console) echo 2 ;;
    files) echo 3 ;;
    scan | guard) echo 4 ;;
    cli) echo 5 ;;
    main) echo 6 ;;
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
    elif [ "$layer" = files ] && [ "$folder" = console ]; then
      bad="is console's, and files uses only platform and core"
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
