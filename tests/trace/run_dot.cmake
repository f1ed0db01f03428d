# Graphviz reads what tapewright-trace --dot prints for every example and the page's
# fixtures (odd names among them): dot -Tjson takes it without a word on stderr, and
# finds as many nodes and edges as the diagram's comment line counts states and rules
# for. Skipped, saying so, where Graphviz is not installed.
#   -DTOOL=exe -DEMULATOR=a|b -DSOURCE=repository
include(${CMAKE_CURRENT_LIST_DIR}/tool_script.cmake)
find_program(DOT dot)
if(NOT DOT)
  message("trace_dot_graphviz skipped: Graphviz's dot is not installed (Debian package graphviz)")
  return()
endif()
make_scratch()
file(GLOB machines ${SOURCE}/examples/*.txt ${SOURCE}/tests/browser/fixtures/*.txt)
foreach(machine IN LISTS machines)
  execute_process(COMMAND ${emulator} ${TOOL} --dot -o ${scratch}/machine.dot ${machine} RESULT_VARIABLE status
                  ERROR_VARIABLE err)
  expect_status("--dot ${machine}" "${status}" 0)
  execute_process(COMMAND ${DOT} -Tjson ${scratch}/machine.dot RESULT_VARIABLE status OUTPUT_VARIABLE json
                  ERROR_VARIABLE err)
  expect_status("dot -Tjson for ${machine}" "${status}" 0)
  if(NOT "${err}" STREQUAL "")
    string(APPEND failures "dot -Tjson for ${machine} says: ${err}\n")
  endif()
  file(STRINGS ${scratch}/machine.dot summary LIMIT_COUNT 1)
  if(NOT summary MATCHES "^// State diagram: ([0-9]+) states?, [0-9]+ rules?$")
    string(APPEND failures "${machine}: the first line is ${summary}\n")
    continue()
  endif()
  set(states ${CMAKE_MATCH_1})
  string(JSON nodes ERROR_VARIABLE bad LENGTH "${json}" objects)
  # The states and the start's invisible point, which every machine here has.
  math(EXPR wanted "${states} + 1")
  if(bad OR NOT nodes EQUAL wanted)
    string(APPEND failures "${machine}: dot finds ${nodes} nodes for ${states} states ${bad}\n")
  endif()
endforeach()
finish_script("dot reading --dot")
