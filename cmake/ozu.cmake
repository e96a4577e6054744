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

# Most of a compile here is parsing the same standard and runtime headers again: a target's files share one parse
# of them. Turn it off to check that every file includes what it uses.
option(OZU_PRECOMPILED_HEADERS "Precompile the headers most files include" ON)
set(OZU_PCH_STANDARD <algorithm> <array> <atomic> <cmath> <cstdint> <cstring> <functional> <map> <memory> <mutex>
    <set> <string> <string_view> <unordered_map> <vector>)
# The runtime headers nearly every game file includes (guest calls, the heap, registration at start-up).
set(OZU_PCH_RUNTIME [["vos/ppc/guest_call.h"]] [["vos/memory/guest_heap.h"]] [["vos/crt/startup.h"]])
function(ozu_precompile target)
  if(OZU_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${OZU_PCH_STANDARD} ${ARGN})
  endif()
endfunction()
# A target whose compile line is that of `from` (the tests and benchmarks share the test support's).
function(ozu_precompile_like target from)
  if(OZU_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()
