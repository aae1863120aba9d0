#!/usr/bin/env bash
# Writes a state file of N balls of radius R spread at random over the room
# (srand(N): the same file for the same N), at rest or nearly, in the Fixed
# grid of 200-pixel bins. The batch runner's --radius stops at the dialogs'
# 0.5, which a million balls covering the room's usual share would pass.
# Usage: bench/scattered-state.sh N R FILE
set -euo pipefail
awk -v n="$1" -v r="$2" 'BEGIN {
  srand(n)
  mass = r * 3.14159 * r * r * 1.20062 / 1000
  printf "%d\n10.00\n0.9901\n0.999990\n1.275\n0.040\n   1.5\n0\n200\n3\n", n
  for (i = 0; i < n; i++)
    printf "%9.4f %10.4f %9.4f %10.4f %9.4f %10d %9.6f %9.4f\n", rand() * 1200 - 600, rand() * 600 - 300,
      int(rand() * 5) - 2, int(rand() * 5) - 2, 21.0, 16711680, mass, r
}' > "$3"
