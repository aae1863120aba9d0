# Include roots: how the build keeps the arrows between modules one way.
#
# No library is given the source folder as an include path. Each module
# library gets instead a folder of its own in the build tree that holds one
# small forwarding header for each of its public headers, at the same relative
# path ("sim/state.h" in the model's root forwards to the real sim/state.h).
# The root is a PUBLIC include folder of its library, so a library sees the
# roots of exactly the libraries it links: its own and those it is allowed to
# use. An include of a module it may not use names a header that is in none of
# its roots, and the compiler stops with "No such file or directory".
#
# Why forwarding headers and not a check over the #include lines: the compiler
# itself decides, so nothing can slip past a pattern (a macro-built include, a
# header reached through another header, a new folder), and the rule costs
# nothing at build time. Why not copies or symbolic links: a forwarding header
# names the real file, so an edit needs no new configure, the compiler's
# messages and the dependency files point at the sources, and it works the
# same on every host. The quoted search next to the including file never finds
# a header of another module either: every header is named from the top of the
# source tree ("sim/state.h"), and no folder holds a copy of that path below
# itself.
#
# The roots are rewritten at each configure, a file only when its text
# changes (so nothing rebuilds for nothing), and a header that left a module
# leaves its root too. Globs with CONFIGURE_DEPENDS make a new header appear
# in its root at the next build.

# caloria_forwarding_root(<root> <target> <header>...): the folder <root>
# holds a forwarding header for each of the headers (absolute paths under the
# source folder), and nothing else.
function(caloria_forwarding_root root target)
  set(wanted)
  foreach(header ${ARGN})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${header})
    list(APPEND wanted ${root}/${relative})
    file(CONFIGURE OUTPUT ${root}/${relative}
      CONTENT "// Written by the build (cmake/include_roots.cmake): the module's header, seen\n// through the include root of ${target}.\n#include \"${header}\"\n")
  endforeach()
  file(GLOB_RECURSE present LIST_DIRECTORIES false ${root}/*)
  foreach(file ${present})
    if(NOT file IN_LIST wanted)
      file(REMOVE ${file})
    endif()
  endforeach()
endfunction()

# caloria_include_root(<target> <header>...): the headers become the public
# include root of <target>.
function(caloria_include_root target)
  set(root ${CMAKE_BINARY_DIR}/include_roots/${target})
  caloria_forwarding_root(${root} ${target} ${ARGN})
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# caloria_private_root(<target> <access> <header>...): the headers become a
# private include root of <target>, seen by its own sources only. <access> is
# made an interface library that carries the root, for the tests of <target>
# that need its private parts; nothing else should link it.
function(caloria_private_root target access)
  set(root ${CMAKE_BINARY_DIR}/include_roots/${target}.private)
  caloria_forwarding_root(${root} ${target} ${ARGN})
  target_include_directories(${target} PRIVATE ${root})
  add_library(${access} INTERFACE)
  target_include_directories(${access} INTERFACE ${root})
endfunction()
