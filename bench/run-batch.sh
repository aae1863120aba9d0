#!/usr/bin/env bash
# Steps per second of caloria-batch for the standard populations, with drawing,
# without drawing, with the reference (plain) contact search, and with drawing
# kept on the simulation's thread, all measured side by side in this one run,
# with the drawing runs set against the run without drawing.
# Usage: bench/run-batch.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
batch="$build/caloria-batch"
if [ ! -x "$batch" ]; then
  echo "no $batch: build the release preset first (cmake --preset release && cmake --build --preset release)" >&2
  exit 1
fi

# Steps per second of one run.
rate() {
  "$batch" "$@" --seed 1 --quiet | sed -n 's/.*steps_per_second=\([0-9.]*\).*/\1/p'
}

median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }

ratio() { awk -v a="$1" -v b="$2" -v f="$3" 'BEGIN { if (b > 0) printf f, a / b; else print "-" }'; }

# The machines this runs on are shared, and their speed drifts over seconds.
# So each round runs the four kinds one after the other, and every figure is
# the median of the rounds: a ratio sets two rates measured moments apart.
rounds=${ROUNDS:-3}

printf '%-28s %8s %10s %10s %10s %10s %12s %14s %14s\n' case balls draw no-draw plain fast/plain draw-inline \
  drawn/no-draw inline/no-draw
while IFS='|' read -r name args steps nodrawsteps plainsteps balls; do
  draws=() nodraws=() plains=() inlines=()
  for _ in $(seq "$rounds"); do
    draws+=("$(rate $args --steps "$steps")")
    nodraws+=("$(rate $args --steps "$nodrawsteps" --no-draw)")
    plains+=("$(rate $args --steps "$plainsteps" --no-draw --plain-search)")
    inlines+=("$(rate $args --steps "$steps" --draw-inline)")
  done
  draw=$(median "${draws[@]}")
  nodraw=$(median "${nodraws[@]}")
  plain=$(median "${plains[@]}")
  inline=$(median "${inlines[@]}")
  printf '%-28s %8s %10s %10s %10s %10s %12s %14s %14s\n' "$name" "$balls" "$draw" "$nodraw" "$plain" \
    "$(ratio "$nodraw" "$plain" %.1fx)" "$inline" "$(ratio "$draw" "$nodraw" %.2f)" "$(ratio "$inline" "$nodraw" %.2f)"
done <<'CASES'
Mixed default|--population mixed|400|400|100|7009
Random default|--population random|400|400|100|5000
Fixed preset 0|--population fixed --preset 0|2000|50000|50000|60
Fixed preset 16|--population fixed --preset 16|200|200|10|25000
CASES
echo "(steps per second, median of $rounds rounds that run the four kinds in turn; no-draw and plain both without drawing; fast/plain: no-draw over plain;"
echo " draw-inline: with drawing done on the simulation's own thread instead of the drawing thread;"
echo " drawn/no-draw: draw over no-draw; inline/no-draw: draw-inline over no-draw)"
