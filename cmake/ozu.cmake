# Shared helpers for the project's targets.

# Collect the sources of one directory tree; new files are picked up on the next build.
function(ozu_glob_sources out_var)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${ARGN})
  set(${out_var} ${_srcs} PARENT_SCOPE)
endfunction()

# A library kept even when nothing names one of its symbols: its functions register themselves when it loads.
set(CMAKE_LINK_LIBRARY_USING_NO_AS_NEEDED "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_NO_AS_NEEDED_SUPPORTED TRUE)

# The whole game: its three libraries (game/CMakeLists.txt), linked once each, and the runtime.
function(ozu_link_game target)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:NO_AS_NEEDED,ozu_game>" vosruntime)
endfunction()

# The sound engine alone, below the game.
function(ozu_link_sound_engine target)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:NO_AS_NEEDED,ozu_sound>" vosruntime)
endfunction()
