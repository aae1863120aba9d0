#!/usr/bin/env bash
# The Windows installer as a user meets it, under Wine: installed without
# questions, for the current user; the programs in the user's Programs
# folder, the user's files folder Documents\Caloria, a Start-menu shortcut
# and an entry among the installed programs;
# the installed desktop program passes the smoke test; uninstalled, nothing
# of it is left.
#
# usage: tests/windows/installer.sh MSI   (DISPLAY, WINEPREFIX and CALORIA_WINE set)
set -euo pipefail
msi=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")/../.." && pwd)
wine=${CALORIA_WINE:-/usr/lib/wine/wine64}

fail() {
  echo "installer: $*" >&2
  exit 1
}

user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
folder="$user_dir/AppData/Local/Programs/Caloria"
user_files="$user_dir/Documents/Caloria"
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Caloria.lnk"
installed_files=("$folder/caloria.exe" "$folder/caloria-batch.exe" "$folder/README.txt" "$shortcut")

registry_has() { "$wine" reg query "$1" /s 2>/dev/null | tr -d '\r' | grep -q "$2"; }
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

"$wine" msiexec /i "$msi" /qn || fail "msiexec /i ended with $?"
for f in "${installed_files[@]}"; do
  [ -f "$f" ] || fail "not installed: $f"
done
grep -a -q 'caloria.exe' "$shortcut" || fail "the shortcut does not lead to caloria.exe"
[ -d "$user_files" ] || fail "no folder for the user's files: $user_files"
registry_has "$uninstall_key" 'DisplayName *REG_SZ *Caloria$' || fail "no entry among the installed programs"
"$wine" "$folder/caloria-batch.exe" --version | tr -d '\r' | grep -q '^caloria-batch ' ||
  fail "the installed caloria-batch.exe does not answer --version"

"$here/tests/win32/smoke.sh" "$folder"

"$wine" msiexec /x "$msi" /qn || fail "msiexec /x ended with $?"
for f in "${installed_files[@]}"; do
  [ ! -e "$f" ] || fail "left after uninstalling: $f"
done
[ ! -e "$folder" ] || fail "left after uninstalling: $folder"
# Left empty, the user's files folder goes too.
[ ! -e "$user_files" ] || fail "left after uninstalling: $user_files"
registry_has "$uninstall_key" 'DisplayName *REG_SZ *Caloria$' && fail "still among the installed programs"
if "$wine" reg query 'HKCU\Software\Caloria' >/dev/null 2>&1; then fail "registry values left in HKCU\\Software\\Caloria"; fi
echo "installer: installed, smoke-tested and removed $(basename "$msi")"
