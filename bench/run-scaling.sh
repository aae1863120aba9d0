#!/usr/bin/env bash
# Cost per ball as the room fills with ever more, ever smaller balls: Fixed
# populations of 12,500 to 1,000,000 balls of radius 2 * sqrt(25000 / N) (the
# same area covered), without drawing, after 60 steps of settling, in
# nanoseconds per ball per step, all measured in this one run; each figure is
# the median of the rounds, and each round runs every size in turn.
#
# A run that starts from a file first builds what the search keeps (the
# index, the neighbour lists) and finds, over its first steps, the skin its
# lists need: with balls this small, lists last a single step at first and
# are made again each step while the skin widens. So the steady cost is taken
# from the steps after the first WARMUP (6): the time of WARMUP + K steps less
# that of WARMUP steps, over K steps (K = 4,000,000 / N, at least 12); the
# first steps' own cost is shown beside it. Then the floor under the figures,
# what a read at a random place costs on this machine (when the benchmarks
# are built); the peak memory of the 1,000,000-ball run; and a check that the
# fast search and the plain chain walk leave the same state after 10 steps of
# 200,000 balls (the plain walk takes minutes; PLAIN_CHECK=0 leaves it out).
# Usage: bench/run-scaling.sh [build-dir]     (ROUNDS=3, WARMUP=6, SIZES="12500 ... 1000000",
#        OTHER=other-build-dir to set each figure beside another build's, run alternately)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
batch="$build/caloria-batch"
if [ ! -x "$batch" ]; then
  echo "no $batch: build the release preset first (cmake --preset release && cmake --build --preset release)" >&2
  exit 1
fi
rounds=${ROUNDS:-3}
sizes=${SIZES:-12500 25000 50000 100000 200000 400000 1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

radius() { awk -v n="$1" 'BEGIN { printf "%.4f", 2 * sqrt(25000 / n) }'; }

# A state file of n balls spread at random over the room.
starting_state() { bench/scattered-state.sh "$1" "$(radius "$1")" "$2"; }

median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }

echo "settling: 60 steps of each size ..."
for n in $sizes; do
  starting_state "$n" "$work/start_$n.dat"
  "$batch" --load "$work/start_$n.dat" --steps 60 --no-draw --quiet --save "$work/settled_$n.dat" > /dev/null
done

warmup=${WARMUP:-6}
seconds_of() {  # batch n steps
  "$1" --load "$work/settled_$2.dat" --steps "$3" --no-draw --quiet | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p'
}
# The steady cost and the first steps' cost of n balls with one batch runner,
# in nanoseconds per ball per step.
measure() {  # batch n
  local steps first whole
  steps=$(( 4000000 / $2 )); [ "$steps" -ge 12 ] || steps=12
  first=$(seconds_of "$1" "$2" "$warmup")
  whole=$(seconds_of "$1" "$2" $(( warmup + steps )))
  awk -v a="$first" -v b="$whole" -v k="$steps" -v w="$warmup" -v n="$2" \
    'BEGIN { printf "%.1f %.1f\n", (b - a) / k / n * 1e9, a / w / n * 1e9 }'
}
# OTHER=dir: the same figures of another build's caloria-batch (main's, say),
# run alternately with this one's in each round (which goes first alternates
# too), and this build's figure over the other's, the median of the rounds'
# ratios.
other_batch=
if [ -n "${OTHER:-}" ]; then
  other_batch="$OTHER/caloria-batch"
  [ -x "$other_batch" ] || { echo "no $other_batch" >&2; exit 1; }
fi
declare -A figures firsts others ratios
for round in $(seq "$rounds"); do
  for n in $sizes; do
    if [ -n "$other_batch" ] && [ $(( round % 2 )) = 0 ]; then read -r o _ < <(measure "$other_batch" "$n"); fi
    read -r steady first < <(measure "$batch" "$n")
    if [ -n "$other_batch" ] && [ $(( round % 2 )) = 1 ]; then read -r o _ < <(measure "$other_batch" "$n"); fi
    figures[$n]="${figures[$n]:-} $steady"
    firsts[$n]="${firsts[$n]:-} $first"
    if [ -n "$other_batch" ]; then
      others[$n]="${others[$n]:-} $o"
      ratios[$n]="${ratios[$n]:-} $(awk -v a="$steady" -v b="$o" 'BEGIN { printf "%.3f", a / b }')"
    fi
  done
done

base=""
for n in $sizes; do [ "$n" = 25000 ] && base=$(median ${figures[$n]}); done
printf '%10s %8s %14s %10s %14s' balls radius ns/ball/step vs-25000 first-steps
[ -n "$other_batch" ] && printf ' %14s %12s  %s' other-ns this/other "rounds' ratios"
printf '\n'
for n in $sizes; do
  m=$(median ${figures[$n]})
  printf '%10s %8s %14s %10s %14s' "$n" "$(radius "$n")" "$m" \
    "$(awk -v a="$m" -v b="$base" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }')" "$(median ${firsts[$n]})"
  [ -n "$other_batch" ] && printf ' %14s %12s  %s' "$(median ${others[$n]})" "$(median ${ratios[$n]})" "${ratios[$n]# }"
  printf '\n'
done
echo "(median of $rounds rounds; each size after 60 steps of settling, then $warmup steps left out of ns/ball/step and"
echo " shown as first-steps; no drawing; Fixed grid of 200-pixel bins)"
echo

# The floor under the figures: what a read at a random place costs here, within
# memory the size of what a sweep of 25,000 balls reads and within memory the
# size of what one of a million does (Google Benchmark's memory/ cases).
bench="$build/bench/caloria-bench"
if [ -x "$bench" ]; then
  "$bench" --benchmark_filter='^memory/.*/MB:(4|256)$' --benchmark_format=csv 2>/dev/null | awk -F, '
    /^"memory\// {
      gsub(/"/, "", $1)
      split($1, part, "/")              # memory/<kind>/MB:<size>
      ns[part[2], substr(part[3], 4)] = $NF * 1e9   # per_read, in seconds
    }
    END {
      if (!(ns["independent", 4] > 0 && ns["dependent", 4] > 0)) { print "a read at a random place: no figures"; exit }
      printf "a read at a random place, this machine (ns): within 4 MB %.1f known ahead, %.1f link after link;",
        ns["independent", 4], ns["dependent", 4]
      printf " within 256 MB %.1f and %.1f (%.1fx and %.1fx)\n", ns["independent", 256], ns["dependent", 256],
        ns["independent", 256] / ns["independent", 4], ns["dependent", 256] / ns["dependent", 4]
    }'
fi

last=${sizes##* }
if [ -x /usr/bin/time ]; then
  rss=$( { /usr/bin/time -f 'peak_rss_kb=%M' "$batch" --load "$work/settled_$last.dat" --steps 3 --quiet > /dev/null; } 2>&1 |
    sed -n 's/.*peak_rss_kb=\([0-9]*\).*/\1/p')
  echo "peak memory of a $last-ball batch run (3 steps with drawing): $(( rss / 1024 )) MB"
fi

if [ "${PLAIN_CHECK:-1}" != 0 ]; then
  echo "fast search against the plain chain walk: state after 10 steps of 200,000 balls ..."
  common=(--population fixed --count 200000 --radius "$(radius 200000)" --seed 1 --steps 10 --no-draw --quiet)
  "$batch" "${common[@]}" --save "$work/fast.dat" > /dev/null
  "$batch" "${common[@]}" --plain-search --save "$work/plain.dat" > /dev/null
  if cmp -s "$work/fast.dat" "$work/plain.dat"; then
    echo "identical state files"
  else
    echo "STATE FILES DIFFER" >&2
    exit 1
  fi
fi
