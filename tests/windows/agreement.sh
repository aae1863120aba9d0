#!/usr/bin/env bash
# The Windows batch runner under Wine and the Linux one, given the same
# commands, must write the same files: state files, frame logs and statistics
# (CSV) equal once CR LF is read as LF (the Windows files must have CR LF, the
# Linux ones LF), snapshots equal byte for byte.
# Usage: tests/windows/agreement.sh LINUX_BATCH WINDOWS_BATCH_EXE [WORK_DIR]
# Wine is found as scripts/test-windows finds it (CALORIA_WINE, else wine64/wine).
set -euo pipefail

linux_batch=$(realpath "$1")
windows_batch=$(realpath "$2")
work=${3:-$(dirname "$windows_batch")/agreement}
wine=${CALORIA_WINE:-}
if [ -z "$wine" ]; then
  for w in wine64 /usr/lib/wine/wine64 wine; do
    if command -v "$w" >/dev/null 2>&1; then wine=$(command -v "$w"); break; fi
  done
fi
[ -x "$linux_batch" ] || { echo "agreement: no Linux batch runner at $1" >&2; exit 1; }
[ -f "$windows_batch" ] || { echo "agreement: no Windows batch runner at $2" >&2; exit 1; }
[ -n "$wine" ] || { echo "agreement: Wine not found" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cd "$work"
failures=0

fail() {
  echo "agreement: $*" >&2
  failures=$((failures + 1))
}

# Compares two text files: the Windows one must end every line with CR LF,
# the Linux one with LF, and the lines must be the same.
same_text() {
  local lin=$1 win=$2
  if grep -q $'\r' "$lin"; then fail "$lin has CR in it"; return; fi
  if [ -s "$win" ] && [ "$(grep -c $'\r$' "$win")" != "$(wc -l <"$win")" ]; then
    fail "$win has a line without CR LF"
    return
  fi
  if ! cmp -s "$lin" <(sed 's/\r$//' "$win"); then
    fail "$win differs from $lin as text:"
    diff <(sed 's/\r$//' "$win") "$lin" | head -5 >&2 || true
  fi
}

# One scenario: both runners with the same arguments (paths relative to the
# scenario's folder, so the two see the same names), then every file of both
# output folders and the saved state compared.
scenario() {
  local name=$1
  shift
  mkdir -p "$name/linux" "$name/windows"
  (cd "$name/linux" && "$linux_batch" "$@" --output out --save State.dat --quiet >stdout.txt 2>stderr.txt) ||
    { fail "$name: the Linux runner failed: $(cat "$name/linux/stderr.txt")"; return; }
  (cd "$name/windows" && "$wine" "$windows_batch" "$@" --output out --save State.dat --quiet >stdout.txt 2>stderr.txt) ||
    { fail "$name: the Windows runner failed: $(cat "$name/windows/stderr.txt")"; return; }

  local lin=$name/linux win=$name/windows
  local lin_files win_files
  lin_files=$(cd "$lin/out" && ls | sort)
  win_files=$(cd "$win/out" && ls | sort)
  if [ "$lin_files" != "$win_files" ]; then
    fail "$name: the output folders hold different files"
    return
  fi
  local count=0 bitmaps=0 logs=0
  for f in $lin_files; do
    count=$((count + 1))
    if [ "$(head -c 2 "$lin/out/$f")" = "BM" ]; then
      bitmaps=$((bitmaps + 1))
      cmp -s "$lin/out/$f" "$win/out/$f" || fail "$name: snapshot $f differs"
    else
      logs=$((logs + 1))
      same_text "$lin/out/$f" "$win/out/$f"
    fi
  done
  same_text "$lin/State.dat" "$win/State.dat"
  # Statistics files, written beside the state file when asked for.
  local tables=0
  for f in $(cd "$lin" && ls -- *.csv 2>/dev/null); do
    tables=$((tables + 1))
    if [ -f "$win/$f" ]; then same_text "$lin/$f" "$win/$f"; else fail "$name: no $f from the Windows runner"; fi
  done
  # The summary line's counts (the time differs, of course).
  local lin_summary win_summary
  lin_summary=$(sed -n 's/^\(steps=[0-9]* balls=[0-9]*\).*/\1/p' "$lin/stdout.txt")
  win_summary=$(sed -n 's/^\(steps=[0-9]* balls=[0-9]*\).*/\1/p' "$win/stdout.txt" | tr -d '\r')
  [ -n "$lin_summary" ] && [ "$lin_summary" = "$win_summary" ] ||
    fail "$name: summary lines differ: '$lin_summary' and '$win_summary'"
  if [ "$bitmaps" -eq 0 ] || [ "$logs" -eq 0 ]; then
    fail "$name: expected both snapshots and frame logs, found $bitmaps and $logs"
  fi
  echo "agreement: $name: $count files ($logs frame logs, $bitmaps snapshots), $tables statistics files and the state file agree"
  # Only the state files are kept: snapshots are large.
  rm -rf "$lin/out" "$win/out"
}

scenario fixed0 --population fixed --preset 0 --seed 11 --steps 200 --frame-logs --snapshots
scenario mixed --population mixed --seed 5 --steps 300 --frame-logs --snapshots \
  --stats stats.csv --stats-every 7 --profile profile.csv --field field.csv --added-heat 1.4 --buoyancy 2
scenario random --population random --seed 7 --steps 300 --frame-logs --snapshots
# A run continued from a state file that the Linux build saved; it goes on
# from the file's sequence number.
if cp mixed/linux/State.dat loaded.dat; then
  scenario loaded --load ../../loaded.dat --steps 200 --frame-logs --snapshots --stats stats.csv --conduction 0.95
else
  fail "no state file from the mixed scenario to load"
fi

if [ "$failures" -ne 0 ]; then
  echo "agreement: $failures difference(s) between the Linux and the Windows batch runner" >&2
  exit 1
fi
echo "agreement: the Linux and the Windows batch runner agree"
