# Configures the tree with GoogleTest out of reach (-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
# in a fresh folder and checks that it says so in one line, registers no test, and
# builds the trace tool and the page's core, and that the tool runs.
#   -DSOURCE=repository -DGENERATOR=name
execute_process(COMMAND mktemp -d OUTPUT_VARIABLE scratch OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "cannot make a scratch folder")
endif()
set(build "${scratch}/build")
set(failures "")

# Unoptimised: the point is that it builds, not how fast it runs.
execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${build}" -G "${GENERATOR}"
                        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_BUILD_TYPE=Debug
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(note "tapewright: no GoogleTest \\(Debian package googletest\\), so the tests are left out")
if(NOT status EQUAL 0)
  string(APPEND failures "configuring failed (${status}):\n${err}\n")
elseif(NOT "${out}${err}" MATCHES "${note}")
  string(APPEND failures "no note that the tests are left out:\n${out}${err}\n")
else()
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  math(EXPR jobs "(${cores} + 3) / 4")
  execute_process(COMMAND ${CMAKE_COMMAND} --build "${build}" -j ${jobs} --target tapewright-trace tapewright_web_core
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(APPEND failures "building the tool and the page's core failed (${status}):\n${out}${err}\n")
  endif()
  execute_process(COMMAND "${build}/tools/tapewright-trace" "${SOURCE}/examples/skip_ones.txt"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT out MATCHES "end halt displays=165 ")
    string(APPEND failures "the tool built without GoogleTest does not run skip_ones.txt (${status})\n")
  endif()
  execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir "${build}" -N OUTPUT_VARIABLE out)
  if(NOT out MATCHES "Total Tests: 0")
    string(APPEND failures "tests were registered without GoogleTest:\n${out}\n")
  endif()
endif()

file(REMOVE_RECURSE "${scratch}")
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
