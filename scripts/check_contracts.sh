#!/usr/bin/env bash
# Fails when a header of engine/, driver/ or app/ (test support aside) does
# not open with its contract: a comment before its include guard naming the
# header's Job, what it Owns, its Threads and its Codes.
# Usage: check_contracts.sh [ROOT]   (default: the repository)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
bad=0
while IFS= read -r -d '' h; do
  case $h in *_test_support.h) continue ;; esac
  opening=$(sed -n '1,/^#ifndef/p' "$h")
  missing=()
  for label in Job Owns Threads Codes; do
    grep -Eq "^[[:space:]]*(//|\*)[[:space:]]+$label:" <<< "$opening" || missing+=("$label")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "$h: its contract lacks ${missing[*]}"; bad=1
  fi
done < <(find engine driver app -name build -prune -o -name '*.h' -print0 | sort -z)
exit $bad
