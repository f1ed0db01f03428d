# What the trace tool's test scripts share: the emulator's command, the failures they
# gather, a scratch folder of their own under the system's temporary folder, and the
# checks of an exit status and of an output against a file of its expected bytes.
string(REPLACE "|" ";" emulator "${EMULATOR}")
set(failures "")

# Makes a scratch folder and names it in scratch.
function(make_scratch)
  execute_process(COMMAND mktemp -d OUTPUT_VARIABLE folder OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "cannot make a scratch folder")
  endif()
  set(scratch "${folder}" PARENT_SCOPE)
endfunction()

# Adds a failure when the exit status is not the one expected.
function(expect_status what status expected)
  if(NOT "${status}" STREQUAL "${expected}")
    set(failures "${failures}${what}: exit status ${status}, expected ${expected}\n" PARENT_SCOPE)
  endif()
endfunction()

# Adds a failure when text is not the bytes of the file expected.
function(expect_file_bytes what text expected)
  file(READ "${expected}" bytes)
  if(NOT "${text}" STREQUAL "${bytes}")
    set(failures "${failures}${what} differs from ${expected}\n${text}--- expected\n${bytes}" PARENT_SCOPE)
  endif()
endfunction()

# Removes the scratch folder, if any, and fails with every failure gathered.
macro(finish_script label)
  if(scratch)
    file(REMOVE_RECURSE "${scratch}")
  endif()
  if(failures)
    message(FATAL_ERROR "${label}:\n${failures}")
  endif()
endmacro()
