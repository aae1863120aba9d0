#!/usr/bin/env bash
# Steps per second of caloria-batch for the standard populations: drawing the
# way automatic mode chooses, on the drawing thread, inline, without drawing,
# and with the reference (plain) contact search, all measured side by side in
# this one run, and with statistics sampled at every step (set against the
# same automatic run without them); then the three drawing ways again with a
# core kept busy.
# Usage: bench/run-batch.sh [build-dir]
# DRAW_ONLY=1 leaves out the columns that do not compare drawing ways (no-draw,
# plain, statistics), for a quicker look at automatic mode.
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

median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }

ratio() { awk -v a="$1" -v b="$2" -v f="$3" 'BEGIN { if (b > 0) printf f, a / b; else print "-" }'; }

# How far a way's rounds lie apart: (highest - lowest) / median, in percent.
# An auto/best further from 1 than the two ways' spreads is more than noise.
spread() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { m = v[int((NR + 1) / 2)]; if (m > 0) printf "%.0f%%", 100 * (v[NR] - v[1]) / m; else print "-" }'
}

# The machines this runs on are shared, and their speed drifts over seconds.
# So each round runs the kinds one after the other, and every figure is the
# median of the rounds: a ratio sets two rates measured moments apart.
rounds=${ROUNDS:-3}
draw_only=${DRAW_ONLY:-}

# Automatic drawing against both fixed ways, with the machine as it is and
# then with one other process keeping a core busy; auto/best is the automatic
# rate over the better fixed one.
busy=
stop_busy() { if [ -n "$busy" ]; then kill "$busy" 2>/dev/null || true; wait "$busy" 2>/dev/null || true; busy=; fi; }
trap 'stop_busy; rm -f "$stats_file"' EXIT

if [ -n "$draw_only" ]; then
  printf '%-22s %7s %9s %9s %9s %9s %13s %9s\n' case balls auto thread inline auto/best spread:t/i mode
else
  printf '%-22s %7s %9s %9s %9s %9s %13s %9s %9s %9s %9s %9s %9s %10s\n' case balls auto thread inline auto/best spread:t/i \
    no-draw plain fast/plain auto/nodraw stats stats/auto mode
fi
while IFS='|' read -r name args steps nodrawsteps plainsteps balls; do
  autos=() threads=() inlines=() nodraws=() plains=() modes=() statses=()
  for _ in $(seq "$rounds"); do
    line=$("$batch" $args --steps "$steps" --seed 1 --quiet)
    autos+=("$(echo "$line" | sed -n 's/.*steps_per_second=\([0-9.]*\).*/\1/p')")
    modes+=("$(echo "$line" | sed -n 's/.*draw_mode=\(.*\)$/\1/p')")
    threads+=("$(rate $args --steps "$steps" --draw-thread)")
    inlines+=("$(rate $args --steps "$steps" --draw-inline)")
    if [ -n "$draw_only" ]; then continue; fi
    statses+=("$(rate $args --steps "$steps" --stats-every 1 --stats "$stats_file")")
    nodraws+=("$(rate $args --steps "$nodrawsteps" --no-draw)")
    plains+=("$(rate $args --steps "$plainsteps" --no-draw --plain-search)")
  done
  auto=$(median "${autos[@]}")
  thread=$(median "${threads[@]}")
  inline=$(median "${inlines[@]}")
  best=$(awk -v a="$thread" -v b="$inline" 'BEGIN { print (a > b ? a : b) }')
  spreads="$(spread "${threads[@]}")/$(spread "${inlines[@]}")"
  if [ -n "$draw_only" ]; then
    printf '%-22s %7s %9s %9s %9s %9s %13s %9s\n' "$name" "$balls" "$auto" "$thread" "$inline" \
      "$(ratio "$auto" "$best" %.2f)" "$spreads" "${modes[$(( (rounds - 1) / 2 ))]}"
    continue
  fi
  nodraw=$(median "${nodraws[@]}")
  plain=$(median "${plains[@]}")
  stats=$(median "${statses[@]}")
  printf '%-22s %7s %9s %9s %9s %9s %13s %9s %9s %9s %9s %9s %9s %10s\n' "$name" "$balls" "$auto" "$thread" "$inline" \
    "$(ratio "$auto" "$best" %.2f)" "$spreads" "$nodraw" "$plain" "$(ratio "$nodraw" "$plain" %.1fx)" \
    "$(ratio "$auto" "$nodraw" %.2f)" "$stats" "$(ratio "$stats" "$auto" %.2f)" "${modes[$(( (rounds - 1) / 2 ))]}"
done <<'CASES'
Mixed default|--population mixed|1200|1200|1200|7009
Random default|--population random|2000|2000|2000|5000
Fixed preset 0|--population fixed --preset 0|20000|50000|50000|60
Fixed preset 16|--population fixed --preset 16|400|400|10|25000
CASES
echo "(steps per second, median of $rounds rounds that run the kinds in turn; auto: the drawing way chosen by timing,"
echo " thread: --draw-thread, inline: --draw-inline; auto/best: auto over the better of thread and inline;"
echo " spread:t/i: how far the rounds of thread and of inline lie apart, (highest - lowest) / median;"
if [ -z "$draw_only" ]; then
  echo " no-draw and plain both without drawing, over the same steps (a population's cost per step changes as it"
  echo " settles) but for 25,000 balls, where plain runs the first 10; fast/plain: no-draw over plain;"
  echo " auto/nodraw: auto over no-draw;"
  echo " stats: automatic drawing with --stats-every 1 --stats FILE; stats/auto: stats over auto;"
fi
echo " mode: the draw_mode field of the middle round's automatic run)"
echo

yes > /dev/null &
busy=$!
echo "With one other process keeping a core busy (yes > /dev/null):"
printf '%-22s %7s %9s %9s %9s %9s %13s %9s\n' case balls auto thread inline auto/best spread:t/i mode
while IFS='|' read -r name args steps balls; do
  autos=() threads=() inlines=() modes=()
  for _ in $(seq "$rounds"); do
    line=$("$batch" $args --steps "$steps" --seed 1 --quiet)
    autos+=("$(echo "$line" | sed -n 's/.*steps_per_second=\([0-9.]*\).*/\1/p')")
    modes+=("$(echo "$line" | sed -n 's/.*draw_mode=\(.*\)$/\1/p')")
    threads+=("$(rate $args --steps "$steps" --draw-thread)")
    inlines+=("$(rate $args --steps "$steps" --draw-inline)")
  done
  auto=$(median "${autos[@]}")
  thread=$(median "${threads[@]}")
  inline=$(median "${inlines[@]}")
  best=$(awk -v a="$thread" -v b="$inline" 'BEGIN { print (a > b ? a : b) }')
  printf '%-22s %7s %9s %9s %9s %9s %13s %9s\n' "$name" "$balls" "$auto" "$thread" "$inline" \
    "$(ratio "$auto" "$best" %.2f)" "$(spread "${threads[@]}")/$(spread "${inlines[@]}")" "${modes[$(( (rounds - 1) / 2 ))]}"
done <<'CASES'
Mixed default|--population mixed|1200|7009
Random default|--population random|2000|5000
Fixed preset 0|--population fixed --preset 0|20000|60
Fixed preset 16|--population fixed --preset 16|400|25000
CASES
stop_busy
