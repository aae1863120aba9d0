#!/usr/bin/env bash
# The Windows program as a user meets it, under Wine on the current X display:
# "Create/Open" browses into a folder and is cancelled (S must still save in
# the start folder), Enter through "Logging", "Population choice", "Fixed size population" and
# "Parameters", balls on the window, Alt+H opens "Settings help", S saves
# State.dat (CR LF line ends), Q quits with exit code 0; a second run ends
# with Alt+X. Keys go to whatever window has the focus, as a user's do (a key
# sent to a window that closes on the press would stay held down). Without a
# window manager the focus follows the pointer, so the pointer is put on the
# window first.
#
# usage: tests/win32/smoke.sh BUILD_DIR   (DISPLAY and WINEPREFIX set)
set -euo pipefail
build=$(cd "$1" && pwd)
exe="$build/caloria.exe"
wine=${WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "smoke: $*" >&2
  [ -f console.txt ] && { echo "--- console"; cat console.txt; } >&2
  exit 1
}

# The X window of a top-level window with exactly this caption.
find_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true; }

wait_for() {
  local id
  for _ in $(seq 1 300); do
    id=$(find_window "$1")
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  fail "no window \"$1\" appeared"
}

# A key press on the window with this caption.
press() {
  local id
  id=$(wait_for "$1")
  xdotool mousemove --window "$id" 20 60
  sleep 0.3
  xdotool key "$2"
}

wait_gone() {
  for _ in $(seq 1 100); do
    [ -z "$(find_window "$1")" ] && return 0
    sleep 0.1
  done
  fail "window \"$1\" did not close"
}

# Waits for the program to end and sets exit_code.
wait_exit() {
  for _ in $(seq 1 150); do
    if ! kill -0 "$program" 2>/dev/null; then
      wait "$program" && exit_code=0 || exit_code=$?
      return 0
    fi
    sleep 0.1
  done
  kill "$program" 2>/dev/null || true
  fail "the program did not end"
}

# Enter on each start-up dialog in turn.
start_program() {
  "$wine" "$exe" >console.txt 2>stderr.txt &
  program=$!
  wait_for "Caloria" >/dev/null
  for caption in "Logging" "Population choice" "Fixed size population" "Parameters"; do
    press "$caption" Return
    wait_gone "$caption"
  done
}

# Enter on each start-up dialog in turn, after browsing into the folder
# "browsed" in the chooser of "Logging" and cancelling it there: the chooser
# makes the browsed folder the current one.
start_program_after_browsing() {
  mkdir -p browsed
  "$wine" "$exe" >console.txt 2>stderr.txt &
  program=$!
  wait_for "Caloria" >/dev/null
  press "Logging" Tab
  xdotool key space
  press "Save As" ctrl+a
  xdotool type --delay 50 "browsed"
  xdotool key Return
  sleep 1
  press "Save As" Escape
  wait_gone "Save As"
  # The focus is back on "Create/Open"; OK is the control before it.
  press "Logging" shift+Tab
  for caption in "Logging" "Population choice" "Fixed size population" "Parameters"; do
    press "$caption" Return
    wait_gone "$caption"
  done
}

# ---- first run: balls, help, save, quit
start_program_after_browsing
sleep 3
main=$(find_window "Caloria")
[ -n "$main" ] || fail "no main window"
eval "$(xdotool getwindowgeometry --shell "$main")"
import -window root screen.png
# Inside the room, below the caption and the menu: coloured discs on black.
coloured=$(convert screen.png -crop "1000x400+$((X + 60))+$((Y + 120))" +repage -colorspace HSL -channel G \
  -separate +channel -threshold 40% -format "%[fx:mean]" info:)
awk -v c="$coloured" 'BEGIN { exit !(c > 0.01) }' || fail "no coloured balls in the room (share $coloured)"
echo "smoke: share of coloured pixels in the room: $coloured"

press "Caloria" alt+h
press "Settings help" Escape
wait_gone "Settings help"

press "Caloria" s
for _ in $(seq 1 100); do [ -s State.dat ] && break; sleep 0.1; done
[ -s State.dat ] || fail "S wrote no State.dat in the start folder"
[ ! -e browsed/State.dat ] || fail "S wrote State.dat into the folder browsed in the chooser"
sleep 0.5
lines=$(wc -l <State.dat)
crlf=$(grep -c $'\r$' State.dat || true)
[ "$lines" -gt 2 ] && [ "$crlf" -eq "$lines" ] || fail "State.dat: $crlf of $lines lines end in CR LF"
grep -q "Save current state of system" console.txt || fail "no console line for S"
grep -q "Current local date and time" console.txt || fail "no start time on the console"

press "Caloria" q
wait_exit
[ "$exit_code" -eq 0 ] || fail "Q ended the program with exit code $exit_code"
echo "smoke: run 1 (chooser browsed and cancelled, dialogs, balls, Alt+H, S, Q) passed"

# ---- second run: Alt+X
start_program
sleep 1
press "Caloria" alt+x
wait_exit
[ "$exit_code" -eq 0 ] || fail "Alt+X ended the program with exit code $exit_code"
echo "smoke: run 2 (Alt+X) passed"
