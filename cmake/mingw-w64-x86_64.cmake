# Cross-builds Caloria for 64-bit Windows with MinGW-w64 (the POSIX-threads
# flavour, so std::thread and std::mutex exist) and runs the results under
# Wine. Used by the "windows" preset.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CALORIA_MINGW_PREFIX x86_64-w64-mingw32 CACHE STRING "Target triplet of the MinGW-w64 tools")

find_program(CMAKE_C_COMPILER NAMES ${CALORIA_MINGW_PREFIX}-gcc-posix ${CALORIA_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${CALORIA_MINGW_PREFIX}-g++-posix ${CALORIA_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${CALORIA_MINGW_PREFIX}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${CALORIA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained file per program: the C++ runtime, libgcc and
# winpthreads are linked in, so a user needs no DLL of the toolchain.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs (and gtest_discover_tests) run under Wine. Debian keeps the
# 64-bit loader out of PATH, in /usr/lib/wine; other systems name it wine64 or
# just wine. CALORIA_WINE in the environment overrides the search.
if(DEFINED ENV{CALORIA_WINE} AND NOT "$ENV{CALORIA_WINE}" STREQUAL "")
  set(CALORIA_WINE "$ENV{CALORIA_WINE}" CACHE FILEPATH "Wine loader that runs the Windows test programs")
else()
  find_program(CALORIA_WINE NAMES wine64 wine
    PATHS /usr/lib/wine /usr/lib64/wine /usr/lib/x86_64-linux-gnu/wine /opt/wine-stable/bin /opt/wine-devel/bin
    DOC "Wine loader that runs the Windows test programs")
endif()
if(CALORIA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CALORIA_WINE})
endif()
