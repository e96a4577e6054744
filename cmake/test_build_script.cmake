# build.sh before it does anything: a bare call and an unknown command print the usage and exit 2, help prints it on
# stdout and exits 0; none of them installs or builds. The tools it would call are stand-ins that note each call.
#   cmake -DBUILD_SCRIPT=<build.sh> -DSCRATCH=<empty folder to use> -P test_build_script.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/bin)
set(_calls ${SCRATCH}/calls.txt)
foreach(_tool cmake ctest ninja dpkg-query apt-get sudo)
  file(WRITE ${SCRATCH}/bin/${_tool} "#!/bin/sh\necho \"${_tool} $*\" >> '${_calls}'\nexit 1\n")
  file(CHMOD ${SCRATCH}/bin/${_tool} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()

set(_failures "")
# arguments (- for none), exit code, where the usage goes, what else is said
set(_cases
    "-,2,stderr,needs a command"
    "bogus,2,stderr,unknown command 'bogus'"
    "Play,2,stderr,unknown command 'Play'"
    "--help,0,stdout,usage:"
    "help,0,stdout,usage:")
foreach(_row IN LISTS _cases)
  string(REPLACE "," ";" _case "${_row}")
  list(GET _case 0 _args)
  list(GET _case 1 _code)
  list(GET _case 2 _stream)
  list(GET _case 3 _said)
  if(_args STREQUAL "-")
    set(_args "")
  endif()
  file(REMOVE ${_calls})
  execute_process(COMMAND env PATH=${SCRATCH}/bin:$ENV{PATH} bash ${BUILD_SCRIPT} ${_args}
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 60)
  set(_what "build.sh ${_args}")
  if(NOT _rc STREQUAL _code)
    string(APPEND _failures "\n  ${_what}: exit ${_rc}, not ${_code}; it said: ${_out}${_err}")
  endif()
  if(_stream STREQUAL "stdout")
    set(_usage "${_out}")
  else()
    set(_usage "${_err}")
  endif()
  foreach(_command "play [flags...]" "test " "asan-test " "asan-test-lower " "bench [filter]" "bench-check ")
    string(FIND "${_usage}" "  ${_command}" _at)
    if(_at EQUAL -1)
      string(APPEND _failures "\n  ${_what}: its usage on ${_stream} does not list '${_command}': ${_out}${_err}")
    endif()
  endforeach()
  string(FIND "${_out}${_err}" "${_said}" _at)
  if(_at EQUAL -1)
    string(APPEND _failures "\n  ${_what}: does not say \"${_said}\": ${_out}${_err}")
  endif()
  if(EXISTS ${_calls})
    file(READ ${_calls} _called)
    string(APPEND _failures "\n  ${_what}: ran a tool before it printed its usage: ${_called}")
  endif()
endforeach()

if(_failures)
  message(FATAL_ERROR "build.sh's usage:${_failures}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
