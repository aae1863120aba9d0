#!/usr/bin/env bash
# Installs the Debian packages Caloria needs, if any is missing, for a role:
#   run   build and start the program: the compiler, CMake, Ninja, Qt
#   test  everything scripts/test uses (the default)
# Usage: scripts/deps.sh [run|test]
set -euo pipefail

role=${1:-test}

# What building and running the desktop program and the batch runner needs.
run_packages=(
  build-essential cmake ninja-build pkg-config libcli11-dev
  qt6-base-dev libgl-dev
)

# What only the tests, the checks and the packages need on top.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core xvfb xauth
  # The Windows build: MinGW-w64 cross compiler and windres, GoogleTest's
  # sources to build for Windows, Wine to run the results, Wine's own fonts
  # for its dialogs, and the tools of the desktop smoke test and the packages
  # (wixl writes the installer).
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest
  wine64 fonts-wine xdotool imagemagick zip wixl
  # The statistics report's and the sweep's checks: Python for the checkers,
  # rsvg-convert to render each chart, GNU parallel to run the sweep's runs.
  python3 librsvg2-bin parallel
  # The fuzz target (clang with libFuzzer) and ThreadSanitizer.
  clang-14 libclang-rt-14-dev libtsan2
  # The Debian package: its man page, its dependencies and lintian.
  help2man dpkg-dev lintian
  # The sweep's Slurm stage: a cluster of one node (scripts/slurm-cluster).
  slurmctld slurmd slurm-client munge
  # The web stage: Emscripten (with Node.js and its acorn), and Chromium for
  # the page in a real browser.
  emscripten nodejs node-acorn chromium
)

case "$role" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: scripts/deps.sh [run|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
