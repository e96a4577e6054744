# Shared helpers for the project's targets.

# Collect the sources of one directory tree; new files are picked up on the next build.
function(ozu_glob_sources out_var)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${ARGN})
  set(${out_var} ${_srcs} PARENT_SCOPE)
endfunction()

# Game code registers its functions from static objects, so its archive must be linked whole.
function(ozu_link_game target)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,ozu_game>" vosruntime)
endfunction()
