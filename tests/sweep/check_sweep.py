#!/usr/bin/env python3
"""A tiny sweep through GNU parallel, end to end.

  check_sweep.py CALORIA_SWEEP CHECK_PAGE

Runs 2 x 2 short runs (two added-heat factors, two seeds) with caloria-sweep,
then checks the collected table: one row per run with its parameters, every
run with samples in its window, means that the runs can hold, and a page of
charts that renders.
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
