# Runs tapewright-trace once, through the cross-compiling emulator when there is one,
# and compares its exit status and either its whole output or its last line, and its
# stderr with a regular expression.
#   -DTOOL=exe -DEMULATOR=a|b -DARGS=a|b|c -DSTATUS=n [-DOUTPUT=file] [-DLAST=line]
#   [-DLINES=n] [-DNO_OUTPUT=1] [-DTO_FILE=file] [-DENV=NAME=value|--unset=NAME]
#   [-DSTDERR=regex]
# Lists arrive joined with "|", since ";" would split the test's command line. With
# TO_FILE the tool writes to that file through -o, and nothing may reach stdout. ENV
# sets or unsets variables of the tool's environment, as cmake -E env takes them.
include(${CMAKE_CURRENT_LIST_DIR}/tool_script.cmake)
string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" env "${ENV}")
if(TO_FILE)
  file(REMOVE "${TO_FILE}")
  list(PREPEND args -o "${TO_FILE}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${emulator} ${TOOL} ${args}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(TO_FILE)
  if(NOT "${out}" STREQUAL "")
    string(APPEND failures "expected nothing on stdout with -o\n")
  endif()
  file(READ "${TO_FILE}" out)
endif()
# A C library that writes text-mode stdout would end lines with CR LF.
string(REPLACE "\r\n" "\n" out "${out}")

expect_status("the tool" "${status}" "${STATUS}")
if(OUTPUT)
  expect_file_bytes("the output" "${out}" "${OUTPUT}")
endif()
if(LAST)
  string(REGEX REPLACE "\n$" "" trimmed "${out}")
  string(FIND "${trimmed}" "\n" cut REVERSE)
  math(EXPR cut "${cut} + 1")
  string(SUBSTRING "${trimmed}" ${cut} -1 last)
  if(NOT "${last}" STREQUAL "${LAST}")
    string(APPEND failures "last line\n  ${last}\nexpected\n  ${LAST}\n")
  endif()
endif()
if(DEFINED LINES)
  string(REGEX MATCHALL "\n" breaks "${out}")
  list(LENGTH breaks count)
  if(NOT count EQUAL LINES)
    string(APPEND failures "${count} lines, expected ${LINES}\n")
  endif()
endif()
if(NO_OUTPUT AND NOT "${out}" STREQUAL "")
  string(APPEND failures "expected no output on stdout\n")
endif()
string(REPLACE "\r\n" "\n" err "${err}")
if(DEFINED STDERR AND NOT "${err}" MATCHES "${STDERR}")
  string(APPEND failures "stderr does not match ${STDERR}\n")
endif()
if(failures)
  message(FATAL_ERROR "tapewright-trace ${args}\n${failures}--- stdout\n${out}--- stderr\n${err}")
endif()
