#!/usr/bin/env bash
# Processor time per step of several caloria-batch binaries (or wrappers of
# them) from one state file, run alternately in each round: the processor
# time (user + sys) of WARMUP + K steps less that of WARMUP steps, over K,
# so that neither the load nor the first steps count. Processor time moves
# less than wall time when other processes share the machine, though their
# use of the caches and of memory still shows. Prints each binary's median
# and its rounds.
# Usage: bench/run-side-by-side.sh STATE WARMUP K ROUNDS BATCH...
#   e.g. bench/scattered-state.sh 1000000 0.3162 start.dat
#        build/release/caloria-batch --load start.dat --steps 60 --no-draw --quiet --save settled.dat
#        bench/run-side-by-side.sh settled.dat 4 10 5 /tmp/base/build/caloria-batch build/release/caloria-batch
set -euo pipefail
state=$1 warmup=$2 k=$3 rounds=$4
shift 4
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time" >&2; exit 1; }
cpu() {
  /usr/bin/time -f '%U %S' "$1" --load "$state" --steps "$2" --no-draw --quiet 2>&1 > /dev/null | tail -1 |
    awk '{ print $1 + $2 }'
}
declare -A per_step
for _ in $(seq "$rounds"); do
  for batch in "$@"; do
    first=$(cpu "$batch" "$warmup")
    whole=$(cpu "$batch" $(( warmup + k )))
    per_step[$batch]="${per_step[$batch]:-} $(awk -v a="$first" -v b="$whole" -v k="$k" 'BEGIN { printf "%.6f", (b - a) / k }')"
  done
done
for batch in "$@"; do
  median=$(printf '%s\n' ${per_step[$batch]} | sort -g | sed -n "$(( (rounds + 1) / 2 ))p")
  echo "$batch: median $median s a step (rounds:${per_step[$batch]})"
done
