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

# Steps per second: the median of three runs, since the machines this runs on
# are shared and a single run can be slowed by others.
rate() {
  for _ in 1 2 3; do
    "$batch" "$@" --seed 1 --quiet | sed -n 's/.*steps_per_second=\([0-9.]*\).*/\1/p'
  done | sort -n | sed -n 2p
}

ratio() { awk -v a="$1" -v b="$2" -v f="$3" 'BEGIN { if (b > 0) printf f, a / b; else print "-" }'; }

printf '%-28s %8s %10s %10s %10s %10s %12s %14s %14s\n' case balls draw no-draw plain fast/plain draw-inline \
  drawn/no-draw inline/no-draw
while IFS='|' read -r name args steps nodrawsteps plainsteps balls; do
  draw=$(rate $args --steps "$steps")
  nodraw=$(rate $args --steps "$nodrawsteps" --no-draw)
  plain=$(rate $args --steps "$plainsteps" --no-draw --plain-search)
  inline=$(rate $args --steps "$steps" --draw-inline)
  printf '%-28s %8s %10s %10s %10s %10s %12s %14s %14s\n' "$name" "$balls" "$draw" "$nodraw" "$plain" \
    "$(ratio "$nodraw" "$plain" %.1fx)" "$inline" "$(ratio "$draw" "$nodraw" %.2f)" "$(ratio "$inline" "$nodraw" %.2f)"
done <<'CASES'
Mixed default|--population mixed|400|400|100|7009
Random default|--population random|400|400|100|5000
Fixed preset 0|--population fixed --preset 0|2000|50000|50000|60
Fixed preset 16|--population fixed --preset 16|200|200|10|25000
CASES
echo "(steps per second, median of three runs; no-draw and plain both without drawing; fast/plain: no-draw over plain;"
echo " draw-inline: with drawing done on the simulation's own thread instead of the drawing thread;"
echo " drawn/no-draw: draw over no-draw; inline/no-draw: draw-inline over no-draw)"
