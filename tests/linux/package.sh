#!/usr/bin/env bash
# The Debian package as a user gets it (scripts/package-linux): its name and
# control fields, the files it holds, and the batch runner run from an
# extracted copy, which must give the same state file as the build's own.
#
# usage: tests/linux/package.sh BUILD_DIR   (the release build, packaged)
set -euo pipefail
build=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$build/package/caloria_${version}_${arch}.deb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "package: $*" >&2
  exit 1
}

[ -f "$deb" ] || fail "no $deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = caloria ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
# dpkg-shlibdeps found the libraries the programs link.
for dependency in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6; do
  field Depends | tr ',' '\n' | grep -q "^ *$dependency \\?(" || fail "Depends lacks $dependency: $(field Depends)"
done

dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
for path in ./usr/bin/caloria ./usr/bin/caloria-batch ./usr/share/applications/caloria.desktop \
  ./usr/share/icons/hicolor/32x32/apps/caloria.png ./usr/share/man/man1/caloria-batch.1.gz; do
  grep -qx "$path" "$work/contents" || fail "$path missing; the package holds:$(printf ' %s' $(cat "$work/contents"))"
done

dpkg-deb -x "$deb" "$work/root"
installed="$work/root/usr/bin"
[ -x "$installed/caloria" ] && [ -x "$installed/caloria-batch" ] || fail "programs not executable"
if ldd "$installed/caloria" "$installed/caloria-batch" | grep -q 'not found'; then
  fail "a library the programs need is missing: $(ldd "$installed/caloria" | grep 'not found')"
fi
grep -qx 'Exec=caloria' "$work/root/usr/share/applications/caloria.desktop" || fail "the desktop entry does not start caloria"
grep -qx 'Icon=caloria' "$work/root/usr/share/applications/caloria.desktop" || fail "the desktop entry names another icon"

[ "$("$installed/caloria-batch" --version)" = "caloria-batch $version" ] || fail "--version: $("$installed/caloria-batch" --version)"
# The installed (stripped) runner and the build's agree to the last bit.
run=(--population mixed --steps 30 --seed 5 --quiet)
"$installed/caloria-batch" "${run[@]}" --save "$work/installed.dat" >/dev/null
"$build/caloria-batch" "${run[@]}" --save "$work/built.dat" >/dev/null
cmp "$work/installed.dat" "$work/built.dat" || fail "the installed caloria-batch saved another state"

man_page=$(zcat "$work/root/usr/share/man/man1/caloria-batch.1.gz")
grep -q '^\.TH CALORIA-BATCH "1"' <<<"$man_page" || fail "the manual page has no title line"
grep -q "caloria-batch $version" <<<"$man_page" || fail "the manual page does not carry version $version"
grep -q 'population' <<<"$man_page" || fail "the manual page lists no options"
echo "package: $(basename "$deb") holds both programs, the desktop entry, the icon and the manual page; its batch runner agrees"
