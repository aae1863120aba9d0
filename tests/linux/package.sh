#!/usr/bin/env bash
# The Debian package as a user gets it (scripts/package-linux): its name and
# control fields, the files it holds, lintian's verdict (no error, no
# warning), the batch runner run from an extracted copy, which must give the
# same state file as the build's own, and the package installed with apt-get,
# its programs and manual pages found, and removed again (as root).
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
for path in ./usr/bin/caloria ./usr/bin/caloria-batch ./usr/bin/caloria-sweep ./usr/share/applications/caloria.desktop \
  ./usr/share/icons/hicolor/32x32/apps/caloria.png ./usr/share/man/man1/caloria.1.gz \
  ./usr/share/man/man1/caloria-batch.1.gz ./usr/share/man/man1/caloria-sweep.1.gz \
  ./usr/share/doc/caloria/copyright ./usr/share/doc/caloria/changelog.gz; do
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
man_page=$(zcat "$work/root/usr/share/man/man1/caloria-sweep.1.gz" | sed 's/\\-/-/g')
grep -q '^\.TH CALORIA-SWEEP "1"' <<<"$man_page" || fail "caloria-sweep's manual page has no title line"
for option in cpus-per-run time-limit array-limit collect; do
  grep -q -- "$option" <<<"$man_page" || fail "caloria-sweep's manual page lacks $option"
done
zcat "$work/root/usr/share/man/man1/caloria.1.gz" | grep -q "^\.TH CALORIA \"1\" .*caloria $version" ||
  fail "caloria's manual page has no title line with version $version"
zcat "$work/root/usr/share/doc/caloria/changelog.gz" | head -n 1 | grep -q "^caloria ($version) " ||
  fail "the changelog does not start with version $version"

# lintian: no error and no warning (what is left is information only).
if ! lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1; then
  cat "$work/lintian" >&2
  fail "lintian reports errors or warnings"
fi

# Installed as a user installs it, then removed again.
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -q)
"${apt[@]}" install "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install $deb failed"; }
installed_ok=1
check_installed() {
  [ "$(command -v caloria-batch)" = /usr/bin/caloria-batch ] || { echo "caloria-batch not on the path"; return 1; }
  caloria-batch --population mixed --steps 20 --seed 3 --quiet --save "$work/apt.dat" >/dev/null || {
    echo "the installed caloria-batch failed"; return 1; }
  [ -s "$work/apt.dat" ] || { echo "the installed caloria-batch saved nothing"; return 1; }
  caloria-sweep --help | grep -q -- '--slurm' || { echo "caloria-sweep --help lacks --slurm"; return 1; }
  # Images that keep no manual pages (dpkg's path-exclude) cannot find them.
  if grep -qs '^path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
    echo "package: manual pages excluded by dpkg here; man -w not checked" >&2
    return 0
  fi
  for program in caloria caloria-batch caloria-sweep; do
    [ "$(man -w "$program")" = "/usr/share/man/man1/$program.1.gz" ] || { echo "man -w $program: $(man -w "$program" 2>&1)"; return 1; }
  done
}
problem=$(check_installed) || installed_ok=0
"${apt[@]}" purge caloria >>"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get purge caloria failed"; }
[ "$installed_ok" = 1 ] || fail "installed: $problem"
[ ! -e /usr/bin/caloria-batch ] || fail "/usr/bin/caloria-batch is still there after the purge"
echo "package: $(basename "$deb") holds the three programs, the desktop entry, the icon, the manual pages, changelog and copyright; lintian has no error or warning; its batch runner agrees; installed with apt-get and removed"
