#!/usr/bin/env python3
"""A tiny sweep through GNU parallel, end to end.

  check_sweep.py CALORIA_SWEEP CHECK_PAGE

Runs 2 x 2 short runs (two added-heat factors, two seeds) with caloria-sweep,
then checks the collected table: one row per run with its parameters, every
run with samples in its window, means that the runs can hold, and a page of
charts that renders. Then the same folder again with a factor that
caloria-batch refuses: those runs fail, are named, are marked in the table,
and leave none of the first sweep's numbers behind.
"""
import csv
import os
import subprocess
import sys
import tempfile


def main():
    sweep, check_page = sys.argv[1], sys.argv[2]
    problems = []
    with tempfile.TemporaryDirectory() as base:
        folder = os.path.join(base, "a sweep")  # a space on the way
        command = [sweep, "--population", "random", "--count", "1000", "--steps", "200", "--seeds", "1-2",
                   "--added-heat", "1.2,1.35", "--no-draw", "--jobs", "2", "--output", folder]
        run = subprocess.run(command, capture_output=True, text=True)
        if run.returncode != 0:
            print(f"{' '.join(command)}: exit {run.returncode}\n{run.stdout}{run.stderr}")
            return 1
        with open(os.path.join(folder, "summary.csv"), newline="") as f:
            rows = list(csv.DictReader(f))
        if len(rows) != 4:
            problems.append(f"{len(rows)} rows, 4 expected")
        seen = sorted((row["added_heat"], row["seed"]) for row in rows)
        if seen != [("1.2", "1"), ("1.2", "2"), ("1.35", "1"), ("1.35", "2")]:
            problems.append(f"parameters {seen}")
        for row in rows:
            # Samples every 10 steps from step 100 (half of 200) to 200.
            if row["samples"] != "11":
                problems.append(f"{row['run']}: {row['samples']} samples in the window, 11 expected")
            if float(row["balls"]) != 1000:
                problems.append(f"{row['run']}: {row['balls']} balls")
            if not 10 <= float(row["t_mean"]) <= 40:
                problems.append(f"{row['run']}: mean temperature {row['t_mean']}")
            if not float(row["t_min"]) <= float(row["t_mean"]) <= float(row["t_max"]):
                problems.append(f"{row['run']}: mean outside min and max")
            if float(row["heater"]) < 0 or float(row["ceiling"]) > 0:
                problems.append(f"{row['run']}: the heater cools or the ceiling warms")
        # The same run gives the same numbers: the two seeds differ, a seed's
        # two factors differ.
        by_key = {(row["added_heat"], row["seed"]): row["t_mean"] for row in rows}
        if len(set(by_key.values())) != 4:
            problems.append(f"runs that should differ agree: {by_key}")
        for row in rows:
            if (row["status"], row["exit_code"]) != ("ok", "0"):
                problems.append(f"{row['run']}: status {row['status']}, exit code {row['exit_code']}")
        # The same folder again, where the second factor is refused: its
        # runs fail, are named, and nothing of the first sweep's runs 3 and
        # 4 passes for theirs.
        command[command.index("1.2,1.35")] = "1.2,99"
        again = subprocess.run(command, capture_output=True, text=True)
        if again.returncode != 1:
            problems.append(f"a sweep with failed runs: exit {again.returncode}")
        for run in ("run-0003", "run-0004"):
            if run not in again.stderr:
                problems.append(f"the failed {run} is not named: {again.stderr}")
            if os.path.exists(os.path.join(folder, run, "stats.csv")):
                problems.append(f"{run}: the first sweep's stats.csv is still there")
        with open(os.path.join(folder, "summary.csv"), newline="") as f:
            rows_again = {row["run"]: row for row in csv.DictReader(f)}
        for run, status in (("run-0001", "ok"), ("run-0002", "ok"), ("run-0003", "failed"), ("run-0004", "failed")):
            row = rows_again.get(run, {})
            if row.get("status") != status:
                problems.append(f"re-run {run}: status {row.get('status')}, {status} expected")
            if status == "failed" and (row.get("t_mean") != "" or row.get("exit_code") != "2"):
                problems.append(f"re-run {run}: mean {row.get('t_mean')}, exit code {row.get('exit_code')}")
        page = subprocess.run([sys.executable, check_page, os.path.join(folder, "sweep.html")],
                              capture_output=True, text=True)
        if page.returncode != 0:
            problems.append(page.stdout + page.stderr)
    for problem in problems:
        print(problem)
    if not problems:
        print("sweep of 4 runs collected and checked")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
