# CLI11, the command-line parser of caloria-batch: header-only, from Debian's
# libcli11-dev (scripts/deps.sh). Target caloria_cli11.
#
# A cross-build looks in the target's root only, and must never see the
# host's /usr/include as a whole (its C library headers would shadow
# MinGW-w64's). Headers of pure C++ like CLI11's are the same for every
# target, so the cross-build gets a folder of its own in the build tree that
# holds nothing but a link to the host's CLI folder.
find_path(CALORIA_CLI11_INCLUDE_DIR CLI/CLI.hpp
  PATHS /usr/include /usr/local/include
  NO_CMAKE_FIND_ROOT_PATH
  DOC "Folder holding CLI/CLI.hpp (libcli11-dev)")
if(NOT CALORIA_CLI11_INCLUDE_DIR)
  message(FATAL_ERROR "CLI11 not found: install libcli11-dev (scripts/deps.sh) or set CALORIA_CLI11_INCLUDE_DIR")
endif()

add_library(caloria_cli11 INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(cli11_root ${CMAKE_BINARY_DIR}/cli11_include)
  file(MAKE_DIRECTORY ${cli11_root})
  file(CREATE_LINK ${CALORIA_CLI11_INCLUDE_DIR}/CLI ${cli11_root}/CLI SYMBOLIC)
  target_include_directories(caloria_cli11 SYSTEM INTERFACE ${cli11_root})
else()
  target_include_directories(caloria_cli11 SYSTEM INTERFACE ${CALORIA_CLI11_INCLUDE_DIR})
endif()
