#!/usr/bin/env bash
# Steps per second of the web build's caloria-batch under Node.js beside the
# native one, without drawing, on Random, Mixed and the 25,000 balls of the
# last Fixed preset. Each round runs the two one after the other; each figure
# is the median of ROUNDS rounds (3 unless given), so that a ratio sets rates
# measured moments apart.
# Usage: bench/run-web.sh [NATIVE_BATCH] [WEB_BATCH_JS]
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build/release/caloria-batch}
web=${2:-build/web/caloria-batch.js}
rounds=${ROUNDS:-3}
steps=${STEPS:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rate() { sed -n 's/.*steps_per_second=\([0-9.]*\).*/\1/p'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '| case | balls | native | web (Node.js %s) | web/native |\n|---|---|---|---|---|\n' "$(node --version)"
for case in "Random:--population random" "Mixed:--population mixed" "Fixed preset 16:--population fixed --preset 16"; do
  name=${case%%:*}
  read -r -a args <<<"${case#*:}"
  : >"$work/native" && : >"$work/web"
  for ((r = 0; r < rounds; r++)); do
    (cd "$work" && "$OLDPWD/$native" "${args[@]}" --seed 1 --steps "$steps" --no-draw --quiet) | rate >>"$work/native"
    (cd "$work" && node "$OLDPWD/$web" "${args[@]}" --seed 1 --steps "$steps" --no-draw --quiet) | rate >>"$work/web"
  done
  balls=$(cd "$work" && "$OLDPWD/$native" "${args[@]}" --seed 1 --steps 0 --quiet | sed -n 's/.*balls=\([0-9]*\).*/\1/p')
  n=$(median <"$work/native")
  w=$(median <"$work/web")
  printf '| %s | %s | %s | %s | %.2f |\n' "$name" "$balls" "$n" "$w" "$(echo "$w / $n" | bc -l)"
done
