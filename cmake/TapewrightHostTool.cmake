# tapewright_host_tool(NAME SOURCE): a one-file C++ program that the build runs to make
# sources, built for the machine that builds: a target of this build natively, the
# host's own compiler when cross-building (mingw-w64, emscripten). Sets NAME_COMMAND,
# the program to run, and NAME_DEPENDS, what a command that runs it depends on.
function(tapewright_host_tool name source)
  if(NOT CMAKE_CROSSCOMPILING)
    add_executable(${name} ${source})
    set(${name}_COMMAND $<TARGET_FILE:${name}> PARENT_SCOPE)
    set(${name}_DEPENDS ${name} PARENT_SCOPE)
    return()
  endif()
  find_program(TAPEWRIGHT_HOST_CXX NAMES c++ g++ clang++ PATHS /usr/bin NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(program ${CMAKE_CURRENT_BINARY_DIR}/${name}-host)
  get_filename_component(source_path ${source} ABSOLUTE)
  add_custom_command(OUTPUT ${program}
                     COMMAND ${TAPEWRIGHT_HOST_CXX} -std=c++17 -O1 -o ${program} ${source_path}
                     DEPENDS ${source_path} VERBATIM COMMENT "Building ${name} for the build host")
  set(${name}_COMMAND ${program} PARENT_SCOPE)
  set(${name}_DEPENDS ${program} PARENT_SCOPE)
endfunction()
