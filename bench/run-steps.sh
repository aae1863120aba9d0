#!/usr/bin/env bash
# What drawing costs a step, from Google Benchmark: the same steps of the
# standard populations without drawing, with the drawing thread, with drawing
# on the simulation's own thread, and the same with every disc drawn on both
# surfaces (the reference way, "twice"), in one process, their repetitions
# interleaved in random order so that the three see the same machine. Steadier
# than separate runs on a shared machine.
# Usage: bench/run-steps.sh [build-dir]   (REPETITIONS=5 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
bench="$build/bench/caloria-bench"
if [ ! -x "$bench" ]; then
  echo "no $bench: build the release preset with Google Benchmark installed first" >&2
  exit 1
fi
"$bench" --benchmark_filter='^drawing/' --benchmark_repetitions="${REPETITIONS:-5}" \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '
    /_median"/ {
      split($1, part, "/")          # "drawing/<case>/<kind>/iterations:N_median"
      kind = part[3]
      if (kind == "no-draw") kind = "none"
      ms[part[2], kind] = $3 / 1e6  # real time of one step
    }
    END {
      printf "%-10s %11s %11s %11s %11s %14s %14s %14s\n", "case", "no-draw ms", "drawn ms", "inline ms", "twice ms", \
        "drawn/no-draw", "inline/no-draw", "twice/no-draw"
      n = split("mixed random fixed16", order, " ")
      for (i = 1; i <= n; ++i) {
        c = order[i]
        if (!((c, "none") in ms)) continue
        printf "%-10s %11.3f %11.3f %11.3f %11.3f %14.2f %14.2f %14.2f\n", c, ms[c, "none"], ms[c, "threaded"], \
          ms[c, "inline"], ms[c, "inline-twice"], ms[c, "none"] / ms[c, "threaded"], ms[c, "none"] / ms[c, "inline"], \
          ms[c, "none"] / ms[c, "inline-twice"]
      }
      print "(milliseconds per step, median of the repetitions; drawn: drawing thread; inline: on the simulation'"'"'s"
      print " thread; twice: inline with every disc on both surfaces; the ratios are rates: no-draw time over drawn time)"
    }'
