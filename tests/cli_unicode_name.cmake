# Converts a file whose name lies outside every ANSI code page with the
# command line, and checks the report and the .log's name.
#
#   cmake -DCLI=... [-DEMULATOR=...] -DSAMPLE=... -DWORK=... -P cli_unicode_name.cmake
set(name "Jürgen-風速")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY_FILE "${SAMPLE}" "${WORK}/${name}.dat")
execute_process(COMMAND ${EMULATOR} "${CLI}" "${name}.dat"
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}: ${errors}")
endif()
if(NOT output MATCHES "^${name}\\.dat: Decoded [1-9][0-9]* records")
  message(FATAL_ERROR "unexpected report: ${output}")
endif()
if(NOT EXISTS "${WORK}/${name}.log")
  file(GLOB left RELATIVE "${WORK}" "${WORK}/*")
  message(FATAL_ERROR "no ${name}.log; the folder holds: ${left}")
endif()
file(REMOVE_RECURSE "${WORK}")
