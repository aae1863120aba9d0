#!/usr/bin/env bash
# Steps per second of caloria-batch for the standard populations, with drawing,
# without drawing, with the reference (plain) contact search, with drawing
# kept on the simulation's thread, and with drawing and statistics sampled at
# every step, all measured side by side in this one run, with the drawing runs
# set against the run without drawing and the statistics run against the
# same run without statistics.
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

stats_file=$(mktemp)
trap 'rm -f "$stats_file"' EXIT

median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }

ratio() { awk -v a="$1" -v b="$2" -v f="$3" 'BEGIN { if (b > 0) printf f, a / b; else print "-" }'; }

# The machines this runs on are shared, and their speed drifts over seconds.
# So each round runs the five kinds one after the other, and every figure is
# the median of the rounds: a ratio sets two rates measured moments apart.
rounds=${ROUNDS:-3}

printf '%-28s %8s %10s %10s %10s %10s %12s %14s %14s %10s %11s\n' case balls draw no-draw plain fast/plain draw-inline \
  drawn/no-draw inline/no-draw stats stats/draw
while IFS='|' read -r name args steps nodrawsteps plainsteps balls; do
  draws=() nodraws=() plains=() inlines=() statses=()
  for _ in $(seq "$rounds"); do
    draws+=("$(rate $args --steps "$steps")")
    nodraws+=("$(rate $args --steps "$nodrawsteps" --no-draw)")
    plains+=("$(rate $args --steps "$plainsteps" --no-draw --plain-search)")
    inlines+=("$(rate $args --steps "$steps" --draw-inline)")
    statses+=("$(rate $args --steps "$steps" --stats-every 1 --stats "$stats_file")")
  done
  draw=$(median "${draws[@]}")
  nodraw=$(median "${nodraws[@]}")
  plain=$(median "${plains[@]}")
  inline=$(median "${inlines[@]}")
  stats=$(median "${statses[@]}")
  printf '%-28s %8s %10s %10s %10s %10s %12s %14s %14s %10s %11s\n' "$name" "$balls" "$draw" "$nodraw" "$plain" \
    "$(ratio "$nodraw" "$plain" %.1fx)" "$inline" "$(ratio "$draw" "$nodraw" %.2f)" "$(ratio "$inline" "$nodraw" %.2f)" \
    "$stats" "$(ratio "$stats" "$draw" %.2f)"
done <<'CASES'
Mixed default|--population mixed|400|400|100|7009
Random default|--population random|400|400|100|5000
Fixed preset 0|--population fixed --preset 0|2000|50000|50000|60
Fixed preset 16|--population fixed --preset 16|200|200|10|25000
CASES
echo "(steps per second, median of $rounds rounds that run the five kinds in turn; no-draw and plain both without drawing; fast/plain: no-draw over plain;"
echo " draw-inline: with drawing done on the simulation's own thread instead of the drawing thread;"
echo " drawn/no-draw: draw over no-draw; inline/no-draw: draw-inline over no-draw;"
echo " stats: with drawing and --stats-every 1 --stats FILE; stats/draw: stats over draw)"
