# Converts "*.bny" and "data\*.dat" with the Windows command line, which
# expands them itself, as the Command Prompt leaves them; a pattern that
# matches nothing stays a FILE of that name.
#
#   cmake -DCLI=... [-DEMULATOR=...] -DEXAMPLES=... -DWORK=... -P cli_wildcards.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data")
file(COPY_FILE "${EXAMPLES}/zelnar-uvw.bny" "${WORK}/zelnar-uvw.bny")
file(COPY_FILE "${EXAMPLES}/zelnar-axis.bny" "${WORK}/Jürgen-風速.bny")
file(COPY_FILE "${EXAMPLES}/veltrane-mixed.dat" "${WORK}/data/veltrane-mixed.dat")
file(COPY_FILE "${EXAMPLES}/veltrane-polar.dat" "${WORK}/data/Ørsted.dat")
file(COPY_FILE "${EXAMPLES}/veltrane-polar.dat" "${WORK}/left-alone.dat")
execute_process(COMMAND ${EMULATOR} "${CLI}" "*.bny" "data\\*.dat" "none*.xyz"
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
string(REPLACE "\r" "" output "${output}")
string(REPLACE "\r" "" errors "${errors}")
# In the order the file system lists each folder.
foreach(report "Jürgen-風速.bny: Decoded 36 records" "zelnar-uvw.bny: Decoded 66 records"
               "data\\Ørsted.dat: Decoded 3 records" "data\\veltrane-mixed.dat: Decoded 107 records"
               "5 files, 212 records, 1 with errors, 0 skipped")
  string(FIND "\n${output}" "\n${report}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no report \"${report}\" in:\n${output}")
  endif()
endforeach()
string(REGEX MATCHALL "\n" lines "${output}")
list(LENGTH lines count)
if(NOT count EQUAL 5)
  message(FATAL_ERROR "${count} lines, not 5:\n${output}")
endif()
if(NOT status EQUAL 1 OR NOT errors MATCHES "^anemconv-cli: none\\*\\.xyz: Cannot open file none\\*\\.xyz")
  message(FATAL_ERROR "a pattern that matches nothing: status ${status}, ${errors}")
endif()
foreach(log "Jürgen-風速.log" "zelnar-uvw.log" "data/Ørsted.log" "data/veltrane-mixed.log")
  if(NOT EXISTS "${WORK}/${log}")
    message(FATAL_ERROR "no ${log}")
  endif()
endforeach()
if(EXISTS "${WORK}/left-alone.log")
  message(FATAL_ERROR "a file that no pattern matches was converted")
endif()
file(REMOVE_RECURSE "${WORK}")
