#!/usr/bin/env bash
# The web build's batch runner under Node.js and the Linux one, given the same
# commands, must write the same files byte for byte: state files, frame logs,
# snapshots and statistics (CSV), and print the same counts. Every kind of
# population is run: fixed (a small preset and the 25,000 balls of the last),
# mixed, random, and a run continued from a state file that the Linux build
# saved.
# Usage: tests/web/agreement.sh LINUX_BATCH WEB_BATCH_JS [WORK_DIR]
set -euo pipefail

linux_batch=$(realpath "$1")
web_batch=$(realpath "$2")
work=${3:-$(dirname "$web_batch")/agreement}
node=${CALORIA_NODE:-node}
[ -x "$linux_batch" ] || { echo "web agreement: no Linux batch runner at $1" >&2; exit 1; }
[ -f "$web_batch" ] || { echo "web agreement: no web batch runner at $2" >&2; exit 1; }
command -v "$node" >/dev/null || { echo "web agreement: Node.js not found (scripts/deps.sh)" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cd "$work"
failures=0

fail() {
  echo "web agreement: $*" >&2
  failures=$((failures + 1))
}

# One scenario: both runners with the same arguments (paths relative to the
# scenario's folder), then every file of both output folders, the statistics
# files and the saved state compared byte for byte.
scenario() {
  local name=$1
  shift
  mkdir -p "$name/linux" "$name/web"
  (cd "$name/linux" && "$linux_batch" "$@" --save State.dat --quiet >stdout.txt 2>stderr.txt) ||
    { fail "$name: the Linux runner failed: $(cat "$name/linux/stderr.txt")"; return; }
  (cd "$name/web" && "$node" "$web_batch" "$@" --save State.dat --quiet >stdout.txt 2>stderr.txt) ||
    { fail "$name: the web runner failed: $(cat "$name/web/stderr.txt")"; return; }

  local lin=$name/linux web=$name/web
  local files=0 bitmaps=0 logs=0 tables=0
  if [ -d "$lin/out" ]; then
    if [ "$(cd "$lin/out" && ls | sort)" != "$(cd "$web/out" 2>/dev/null && ls | sort)" ]; then
      fail "$name: the output folders hold different files"
      return
    fi
    for f in $(cd "$lin/out" && ls); do
      files=$((files + 1))
      if [ "$(head -c 2 "$lin/out/$f")" = "BM" ]; then bitmaps=$((bitmaps + 1)); else logs=$((logs + 1)); fi
      cmp -s "$lin/out/$f" "$web/out/$f" || fail "$name: output file $f differs"
    done
  fi
  for f in $(cd "$lin" && ls -- *.csv 2>/dev/null); do
    tables=$((tables + 1))
    if [ -f "$web/$f" ]; then
      cmp -s "$lin/$f" "$web/$f" || { fail "$name: $f differs"; diff "$lin/$f" "$web/$f" | head -4 >&2 || true; }
    else
      fail "$name: no $f from the web runner"
    fi
  done
  if ! cmp -s "$lin/State.dat" "$web/State.dat"; then
    fail "$name: State.dat differs"
    diff "$lin/State.dat" "$web/State.dat" | head -4 >&2 || true
  fi
  local lin_summary web_summary
  lin_summary=$(sed -n 's/^\(steps=[0-9]* balls=[0-9]*\).*/\1/p' "$lin/stdout.txt")
  web_summary=$(sed -n 's/^\(steps=[0-9]* balls=[0-9]*\).*/\1/p' "$web/stdout.txt")
  [ -n "$lin_summary" ] && [ "$lin_summary" = "$web_summary" ] ||
    fail "$name: summary lines differ: '$lin_summary' and '$web_summary'"
  echo "web agreement: $name: state file, $files output files ($logs frame logs, $bitmaps snapshots) and $tables statistics files compared"
  rm -rf "$lin/out" "$web/out"
}

scenario fixed0 --population fixed --preset 0 --seed 11 --steps 200 --output out --frame-logs --snapshots
scenario mixed --population mixed --seed 5 --steps 150 --output out --frame-logs --snapshots \
  --stats stats.csv --stats-every 7 --profile profile.csv --field field.csv --added-heat 1.4 --buoyancy 2
scenario random --population random --seed 7 --steps 150 --output out --frame-logs --snapshots --stats stats.csv
# The largest preset, with the fast search's index and lists at work; a few
# steps without drawing, then the state and the statistics.
scenario fixed25000 --population fixed --preset 16 --seed 3 --steps 30 --no-draw --stats stats.csv --stats-every 5
# A run continued from a state file of the Linux build; it goes on from the
# file's sequence number.
if cp mixed/linux/State.dat loaded.dat; then
  scenario loaded --load ../../loaded.dat --steps 100 --output out --frame-logs --snapshots --stats stats.csv \
    --conduction 0.95
else
  fail "no state file from the mixed scenario to load"
fi

if [ "$failures" -ne 0 ]; then
  echo "web agreement: $failures difference(s) between the Linux and the web batch runner" >&2
  exit 1
fi
echo "web agreement: the Linux and the web batch runner agree"
