#!/usr/bin/env bash
# caloria-sweep on a real Slurm: a cluster of one node on 127.0.0.1
# (scripts/slurm-cluster), a small grid written as job arrays into a folder
# whose name holds a space, an apostrophe and a percent sign, split past a
# small array limit and throttled. Checks that sbatch --test-only takes
# every script, that every task completes with exit 0 (from scontrol, as
# there is no accounting database), that Slurm writes the logs in that
# folder, that a task past the end of its array fails, that collect's
# summary.csv is byte for byte the one of the same grid run by GNU
# parallel, and that a run refused by caloria-batch fails its task and is
# named by collect. Every daemon is stopped at the end. Needs root.
#
# usage: tests/linux/slurm.sh BUILD_DIR   (a build with caloria-sweep and caloria-batch)
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
sweep="$build/caloria-sweep"
work=$(mktemp -d)
cluster="$work/cluster"
cleanup() {
  "$root/scripts/slurm-cluster" stop "$cluster" || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "slurm: $*" >&2
  for log in "$cluster"/log/*.log; do
    [ -f "$log" ] && tail -n 15 "$log" >&2
  done
  exit 1
}

"$root/scripts/slurm-cluster" start "$cluster"
export SLURM_CONF="$cluster/slurm.conf"

folder="$work/a sweep it's 100%"
grid=(--population random --count 300 --steps 60 --seeds 1-3 --added-heat 1.2,1.35 --no-draw)
# Six runs, at most four to an array: two arrays.
"$sweep" "${grid[@]}" --slurm --array-limit 4 --throttle 2 --time-limit 5 --output "$folder" >/dev/null
scripts=("$folder/sweep-1.slurm" "$folder/sweep-2.slurm")
for script in "${scripts[@]}"; do
  [ -f "$script" ] || fail "no $script"
  sbatch --test-only "$script" >/dev/null 2>"$work/test-only" || fail "sbatch --test-only $script: $(cat "$work/test-only")"
done

jobs=()
for script in "${scripts[@]}"; do jobs+=("$(sbatch --parsable "$script")"); done
# Task 3 of the second array, which holds two runs.
outside=$(sbatch --parsable --array=3 "${scripts[1]}")

# Until no task is pending or running (2 minutes at most).
all=$(IFS=,; echo "${jobs[*]},$outside")
for _ in $(seq 240); do
  [ -z "$(squeue -h -j "$all" -t PENDING,RUNNING,COMPLETING,CONFIGURING 2>/dev/null)" ] && break
  sleep 0.5
done
[ -z "$(squeue -h -j "$all" -t PENDING,RUNNING,COMPLETING,CONFIGURING)" ] || fail "tasks still queued after 2 minutes"

# Each task's state and exit code, from the controller: "task STATE ExitCode=N:S".
states() {
  scontrol -o show job "$1" |
    sed -n 's/.* ArrayTaskId=\([0-9]*\) .* JobState=\([A-Z]*\) .* ExitCode=\([0-9:]*\) .*/\1 \2 ExitCode=\3/p' | sort -n
}
expected=("1 COMPLETED ExitCode=0:0
2 COMPLETED ExitCode=0:0
3 COMPLETED ExitCode=0:0
4 COMPLETED ExitCode=0:0" "1 COMPLETED ExitCode=0:0
2 COMPLETED ExitCode=0:0")
for i in 0 1; do
  got=$(states "${jobs[$i]}")
  [ "$got" = "${expected[$i]}" ] || fail "array ${jobs[$i]}: tasks $(echo $got), not $(echo ${expected[$i]})"
  for task in $(seq "$(wc -l <<<"${expected[$i]}")"); do
    [ -s "$folder/slurm-${jobs[$i]}_$task.log" ] || fail "no log slurm-${jobs[$i]}_$task.log in '$folder': $(ls "$folder")"
  done
done
[ "$(states "$outside")" = "3 FAILED ExitCode=1:0" ] || fail "a task past the end of its array: $(states "$outside")"

"$sweep" collect "$folder" >/dev/null || fail "collect of the Slurm sweep: exit $?"
"$sweep" "${grid[@]}" --jobs 2 --output "$work/parallel" >/dev/null || fail "the same grid through GNU parallel failed"
cmp "$folder/summary.csv" "$work/parallel/summary.csv" || fail "summary.csv differs between Slurm and GNU parallel"

# A factor caloria-batch refuses: its task fails, and collect names the run.
"$sweep" --population random --count 300 --steps 60 --added-heat 1.2,99 --no-draw --slurm \
  --output "$work/failing" >/dev/null
if sbatch --wait --quiet "$work/failing/sweep.slurm" >/dev/null 2>&1; then fail "a failing run's task ended well"; fi
if "$sweep" collect "$work/failing" >/dev/null 2>"$work/collect.err"; then fail "collect of a failed run: exit 0"; fi
grep -q "run-0002 (seed=1, added_heat=99) failed with exit status 2" "$work/collect.err" ||
  fail "collect does not name the failed run: $(cat "$work/collect.err")"
grep -q '^run-0002,failed,2,' "$work/failing/summary.csv" || fail "summary.csv does not mark the failed run"

echo "slurm: 6 runs in 2 arrays collected as GNU parallel's; a task outside its array and a refused run fail"
