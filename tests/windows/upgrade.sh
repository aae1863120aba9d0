#!/usr/bin/env bash
# The installer's upgrade rule under Wine: the same programs packed at two
# versions with the installer's own source; the older installed, then the
# newer over it: one entry among the installed programs, of the newer
# version, with the newer files; the older then refuses to install over the
# newer and changes nothing; uninstalled, nothing of it is left. The user
# files folder the installer makes (Documents\Caloria) is the shortcut's
# working folder, and files the user made there stay after uninstalling.
#
# usage: tests/windows/upgrade.sh BUILD_DIR   (WINEPREFIX and CALORIA_WINE set)
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/../.." && pwd)
wine=${CALORIA_WINE:-/usr/lib/wine/wine64}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "upgrade: $*" >&2
  exit 1
}

older=1.0.0
newer=1.0.1
# Each package's README.txt ends with a line naming its version, so the
# files on disk tell which package put them there.
for version in "$older" "$newer"; do
  stage="$work/$version"
  mkdir -p "$stage"
  cp "$build/caloria.exe" "$build/caloria-batch.exe" "$stage/"
  { sed 's/$/\r/' "$here/scripts/windows-readme.txt"; printf 'Package %s\r\n' "$version"; } >"$stage/README.txt"
  cp "$here/ui/resources/caloria_100.ico" "$stage/caloria.ico"
  cp "$here/scripts/windows-installer.wxs" "$stage/caloria.wxs"
  (cd "$stage" && wixl --arch x64 -D "Version=$version" -D "Manufacturer=Caloria upgrade test" \
    -o "$work/caloria-$version.msi" caloria.wxs)
done

user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
folder="$user_dir/AppData/Local/Programs/Caloria"
user_files="$user_dir/Documents/Caloria"
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Caloria.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# The installed programs' entries named Caloria, one "version" line each.
entries() {
  "$wine" reg query "$uninstall_key" /s 2>/dev/null | tr -d '\r' |
    awk '/^HKEY/ { name = ""; version = "" }
         /DisplayName +REG_SZ +Caloria$/ { name = 1 }
         /DisplayVersion +REG_SZ/ { version = $NF }
         name && version { print version; name = ""; version = "" }'
}
expect_entries() {
  local found
  found=$(entries | tr '\n' ' ')
  [ "$found" = "$1" ] || fail "$2: installed entries \"$found\", expected \"$1\""
}

expect_entries "" "before installing"
"$wine" msiexec /i "$work/caloria-$older.msi" /qn || fail "installing $older ended with $?"
expect_entries "$older " "after installing $older"
grep -q "Package $older" "$folder/README.txt" || fail "$older did not install its README.txt"
[ -d "$user_files" ] || fail "no user files folder $user_files"
# The shortcut starts the program in the user files folder (its working
# folder is written in UTF-16 or in the ANSI code page).
python3 - "$shortcut" <<'PY' || fail "the shortcut's working folder is not Documents\\Caloria"
import sys
data = open(sys.argv[1], "rb").read()
wanted = "Documents\\Caloria"
sys.exit(0 if wanted.encode("utf-16-le") in data or wanted.encode("ascii") in data else 1)
PY
# What the user makes there is the user's.
printf 'kept\r\n' >"$user_files/State.dat"

"$wine" msiexec /i "$work/caloria-$newer.msi" /qn || fail "installing $newer over $older ended with $?"
expect_entries "$newer " "after installing $newer over $older"
grep -q "Package $newer" "$folder/README.txt" || fail "$newer did not replace README.txt"
for f in caloria.exe caloria-batch.exe; do
  [ -f "$folder/$f" ] || fail "$f missing after the upgrade"
done
[ -f "$shortcut" ] || fail "the shortcut went with the upgrade"
[ -f "$user_files/State.dat" ] || fail "the upgrade removed the user's State.dat"

if "$wine" msiexec /i "$work/caloria-$older.msi" /qn; then fail "$older installed over $newer"; fi
expect_entries "$newer " "after $older was refused"
grep -q "Package $newer" "$folder/README.txt" || fail "the refused $older changed README.txt"

"$wine" msiexec /x "$work/caloria-$newer.msi" /qn || fail "uninstalling $newer ended with $?"
expect_entries "" "after uninstalling"
[ ! -e "$folder" ] || fail "left after uninstalling: $folder"
[ ! -e "$shortcut" ] || fail "left after uninstalling: $shortcut"
if "$wine" reg query 'HKCU\Software\Caloria' >/dev/null 2>&1; then fail "registry values left in HKCU\\Software\\Caloria"; fi
[ -f "$user_files/State.dat" ] || fail "uninstalling removed the user's State.dat"
rm -rf "$user_files"
echo "upgrade: $older, then $newer over it, $older refused, uninstalled"
