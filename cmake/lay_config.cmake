# Lays the shipped configuration at DEST when nothing is there: cmake -DSHIPPED=<file> -DDEST=<file> -P this.
# Whatever is at DEST already stays as it is: the player's edits, a read-only file, a link (even one that leads
# nowhere: a copy would go through it), a folder.
if(NOT SHIPPED OR NOT DEST)
  message(FATAL_ERROR "lay_config.cmake needs -DSHIPPED=<shipped config> and -DDEST=<where it goes>")
endif()
if(EXISTS "${DEST}" OR IS_SYMLINK "${DEST}")
  return()
endif()
file(COPY_FILE "${SHIPPED}" "${DEST}" RESULT _error)
if(_error)
  message(FATAL_ERROR "Cannot lay the config ${DEST} (${_error}); the program needs one beside it: check that its "
                      "folder exists and can be written, or copy ${SHIPPED} there yourself.")
endif()
message(STATUS "Laid the shipped config ${DEST} (it was missing)")
