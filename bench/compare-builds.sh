#!/usr/bin/env bash
# Whether two builds give the same results to the last bit: the same runs of
# each build's caloria-batch, with frame logs, snapshots and statistics on,
# and every file they write compared byte for byte (the state file at the
# end, the frame logs, the snapshots, the time series, the profile and the
# field). The runs cover every Fixed preset, Mixed, Random, a saved state
# loaded again, and large rooms, where the search asks ahead for what it
# reads (from 65,536 balls on).
#
# Usage: bench/compare-builds.sh OTHER-BUILD-DIR [BUILD-DIR]
#   e.g. build main's release into /tmp/base/build and run
#        bench/compare-builds.sh /tmp/base/build
# STEPS=300 (steps of the small populations), LARGE_STEPS=40 (of the large
# ones), LARGE=0 leaves out the large rooms, MILLION=1 adds 10 steps of a
# million balls (about a minute a build).
set -euo pipefail
cd "$(dirname "$0")/.."
other=${1:?usage: bench/compare-builds.sh OTHER-BUILD-DIR [BUILD-DIR]}
build=${2:-build/release}
for b in "$other" "$build"; do
  if [ ! -x "$b/caloria-batch" ]; then
    echo "no $b/caloria-batch" >&2
    exit 1
  fi
done
steps=${STEPS:-300}
large_steps=${LARGE_STEPS:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
cases=0
# compare NAME ARGS...: runs both builds with the outputs on and compares
# every file written.
compare() {
  local name=$1
  shift
  local side
  for side in other this; do
    local batch="$other/caloria-batch"
    [ "$side" = this ] && batch="$build/caloria-batch"
    local out="$work/$side"
    rm -rf "$out"
    mkdir -p "$out/files"
    if ! "$batch" "$@" --quiet --output "$out/files" --save "$out/files/end.dat" --stats "$out/files/series.csv" \
      --profile "$out/files/profile.csv" --field "$out/files/field.csv" > "$out/summary" 2> "$out/errors"; then
      echo "$name: the $side build failed: $(head -c 300 "$out/errors")"
      failures=$((failures + 1))
      return
    fi
  done
  cases=$((cases + 1))
  local listed
  listed=$(cd "$work/other/files" && find . -type f | sort)
  if [ "$listed" != "$(cd "$work/this/files" && find . -type f | sort)" ]; then
    echo "$name: the builds wrote different files"
    failures=$((failures + 1))
    return
  fi
  local differ=0 count=0 f
  while IFS= read -r f; do
    count=$((count + 1))
    if ! cmp -s "$work/other/files/$f" "$work/this/files/$f"; then
      [ "$differ" -lt 3 ] && echo "$name: $f differs"
      differ=$((differ + 1))
    fi
  done <<< "$listed"
  if [ "$differ" -gt 0 ]; then
    failures=$((failures + 1))
  else
    echo "$name: $count files identical"
  fi
}

outputs=(--frame-logs --snapshots --stats-every 1 --seed 1)
for preset in $(seq 0 16); do
  compare "Fixed preset $preset" --population fixed --preset "$preset" --steps "$steps" "${outputs[@]}"
done
compare "Mixed" --population mixed --steps "$steps" "${outputs[@]}"
compare "Random" --population random --steps "$steps" "${outputs[@]}"
compare "Random, no drawing" --population random --steps "$steps" --no-draw --stats-every 1 --frame-logs --seed 7
compare "Fixed preset 12, plain search" --population fixed --preset 12 --steps "$steps" --plain-search "${outputs[@]}"

# A saved state, loaded again: written by this build, run by both.
"$build/caloria-batch" --population mixed --steps 50 --seed 3 --no-draw --quiet --save "$work/saved.dat" > /dev/null
compare "Saved (Mixed after 50 steps)" --load "$work/saved.dat" --steps "$steps" "${outputs[@]}"

if [ "${LARGE:-1}" != 0 ]; then
  large=(--steps "$large_steps" --no-draw --stats-every 1 --frame-logs --seed 1)
  compare "Fixed 100,000 balls" --population fixed --count 100000 --radius 1 "${large[@]}"
  compare "Random 70,000 balls" --population random --count 70000 --radius 0.5 "${large[@]}"
  compare "Fixed 200,000 balls, drawn" --population fixed --count 200000 --radius 0.7 --steps 20 --snapshots \
    --frame-logs --stats-every 1 --seed 1
  bench/scattered-state.sh 400000 0.5 "$work/scattered.dat"
  compare "Saved 400,000 balls" --load "$work/scattered.dat" "${large[@]}"
fi
if [ "${MILLION:-0}" != 0 ]; then
  bench/scattered-state.sh 1000000 0.3162 "$work/million.dat"
  compare "Saved 1,000,000 balls" --load "$work/million.dat" --steps 10 --no-draw --stats-every 1 --frame-logs
fi

echo "$cases cases compared, $failures differing or failed"
[ "$failures" = 0 ]
