#!/usr/bin/env bash
# The Windows programs must run on a bare Windows: every DLL they import is
# part of the system, none comes from the toolchain (libstdc++, libgcc,
# libwinpthread are linked in statically).
# Usage: tests/windows/imports.sh BUILD_DIR   (e.g. build/windows)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/windows}
objdump=${CALORIA_OBJDUMP:-x86_64-w64-mingw32-objdump}

# System DLLs, lower case. The C runtime is msvcrt (or the universal one's
# api-ms-win-crt-* forwarders). advapi32, shell32 and ole32 are core system
# DLLs the Win32 shell may need (registry, shell folders, COM for the file
# chooser). Not api-ms-win-core-synch-l1-2-0: WaitOnAddress is looked up at
# run time, so that the programs start on Windows before 8.
allowed='^(kernel32|user32|gdi32|comdlg32|comctl32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+|advapi32|shell32|ole32)\.dll$'

programs=("$build/caloria-batch.exe")
if [ -f "$build/caloria.exe" ]; then
  programs+=("$build/caloria.exe")
elif [ -f ui/win32/CMakeLists.txt ]; then
  echo "imports: $build/caloria.exe is missing, though ui/win32 is there to build it" >&2
  exit 1
fi

failures=0
for program in "${programs[@]}"; do
  if [ ! -f "$program" ]; then
    echo "imports: $program is missing" >&2
    failures=$((failures + 1))
    continue
  fi
  dlls=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  if [ -z "$dlls" ]; then
    echo "imports: no import table read from $program" >&2
    failures=$((failures + 1))
    continue
  fi
  bad=$(grep -Ev "$allowed" <<<"$dlls" || true)
  echo "imports: $(basename "$program"): $(tr '\n' ' ' <<<"$dlls")"
  if [ -n "$bad" ]; then
    echo "imports: $program imports DLLs that are not part of Windows: $(tr '\n' ' ' <<<"$bad")" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
