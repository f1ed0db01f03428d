# Runs tapewright-trace --test on test files and machine files, in a scratch folder of
# its own removed at the end; checks the exit status, stdout, stderr and the grade book,
# each against its expected file or text.
#   -DTOOL=exe -DEMULATOR=a|b -DSOURCE=dir -DCASE=name
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_script.cmake)
make_scratch()
set(fixtures "${SOURCE}/tests/trace/tests")

# grade(STATUS n ARGS args... [LANG ja|en] [STDOUT file | STDOUT_TEXT text | NO_STDOUT]
# [STDERR regex | STDERR_FILE file] [CSV file | NO_CSV]): one run of the tool with --lang
# (en unless LANG says ja) and --csv ${scratch}/grades.csv added; STDOUT, STDERR_FILE and
# CSV name files of the expected bytes. Line ends of stdout and stderr are compared as
# LF, the grade book's as they are (CR LF). Without STDERR nothing may reach stderr.
function(grade)
  cmake_parse_arguments(RUN "NO_CSV;NO_STDOUT" "STATUS;LANG;STDOUT;STDOUT_TEXT;STDERR;STDERR_FILE;CSV" "ARGS" ${ARGN})
  if(NOT RUN_LANG)
    set(RUN_LANG en)
  endif()
  file(REMOVE "${scratch}/grades.csv")
  execute_process(COMMAND ${emulator} ${TOOL} --lang ${RUN_LANG} ${RUN_ARGS} --csv "${scratch}/grades.csv" TIMEOUT 120
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(what "tapewright-trace ${RUN_ARGS}")
  expect_status("${what}" "${status}" "${RUN_STATUS}")
  string(REPLACE "\r\n" "\n" out "${out}")
  string(REPLACE "\r\n" "\n" err "${err}")
  if(RUN_STDOUT)
    expect_file_bytes("${what}: stdout" "${out}" "${RUN_STDOUT}")
  endif()
  if(DEFINED RUN_STDOUT_TEXT AND NOT "${out}" STREQUAL "${RUN_STDOUT_TEXT}")
    string(APPEND failures "${what}: stdout\n${out}--- expected\n${RUN_STDOUT_TEXT}")
  endif()
  if(RUN_NO_STDOUT AND NOT "${out}" STREQUAL "")
    string(APPEND failures "${what}: expected nothing on stdout\n${out}")
  endif()
  if(RUN_STDERR AND NOT "${err}" MATCHES "${RUN_STDERR}")
    string(APPEND failures "${what}: stderr does not match ${RUN_STDERR}\n--- stderr\n${err}")
  endif()
  if(RUN_STDERR_FILE)
    expect_file_bytes("${what}: stderr" "${err}" "${RUN_STDERR_FILE}")
  elseif(NOT RUN_STDERR AND NOT "${err}" STREQUAL "")
    string(APPEND failures "${what}: expected nothing on stderr\n--- stderr\n${err}")
  endif()
  if(RUN_NO_CSV AND EXISTS "${scratch}/grades.csv")
    string(APPEND failures "${what}: wrote a grade book\n")
  endif()
  if(RUN_CSV AND NOT EXISTS "${scratch}/grades.csv")
    string(APPEND failures "${what}: no grade book\n")
  elseif(RUN_CSV)
    file(READ "${scratch}/grades.csv" csv)
    expect_file_bytes("${what}: the grade book" "${csv}" "${RUN_CSV}")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

set(answers examples/exercises/binary_increment_answers)
if(CASE STREQUAL "kinds")
  # Every kind of expectation passing and failing: the failing lines, the count, the book.
  # In Japanese the same lines with the words of the language, the fields in the same
  # places, and the same book: it is English in both.
  grade(STATUS 1 ARGS --test tests/trace/tests/kinds.tests examples/binary_increment.txt
        STDOUT "${fixtures}/kinds.out" CSV "${fixtures}/kinds.csv")
  grade(STATUS 1 LANG ja ARGS --test tests/trace/tests/kinds.tests examples/binary_increment.txt
        STDOUT "${fixtures}/kinds.ja.out" CSV "${fixtures}/kinds.csv")
elseif(CASE STREQUAL "exercises")
  # Each exercise's own machine passes every one of its tests.
  foreach(exercise binary_increment parity unary_addition)
    set(machine examples/exercises/${exercise}.txt)
    grade(STATUS 0 ARGS --test examples/exercises/${exercise}.tests ${machine}
          STDOUT_TEXT "${machine}: 6/6 passed\n")
  endforeach()
elseif(CASE STREQUAL "answers")
  # A folder of answers graded in the order given; the same output through -o.
  file(GLOB names RELATIVE "${SOURCE}" "${SOURCE}/${answers}/*.txt")
  list(SORT names)
  grade(STATUS 1 ARGS --test examples/exercises/binary_increment.tests ${names}
        STDOUT "${fixtures}/answers.out" CSV "${fixtures}/answers.csv")
  grade(STATUS 1 LANG ja ARGS --test examples/exercises/binary_increment.tests ${names}
        STDOUT "${fixtures}/answers.ja.out" CSV "${fixtures}/answers.csv")
  grade(STATUS 1 ARGS -o "${scratch}/out.txt" --test examples/exercises/binary_increment.tests ${names}
        NO_STDOUT CSV "${fixtures}/answers.csv")
  file(READ "${scratch}/out.txt" written)
  expect_file_bytes("what -o wrote" "${written}" "${fixtures}/answers.out")
elseif(CASE STREQUAL "errors")
  # A test file with errors: each at its place on stderr, nothing graded or written.
  grade(STATUS 2 ARGS --test tests/trace/tests/errors.tests examples/binary_increment.txt
        NO_STDOUT STDERR_FILE "${fixtures}/errors.err" NO_CSV)
  grade(STATUS 2 LANG ja ARGS --test tests/trace/tests/errors.tests examples/binary_increment.txt
        NO_STDOUT STDERR_FILE "${fixtures}/errors.ja.err" NO_CSV)
elseif(CASE STREQUAL "unreadable")
  # A machine that cannot be read is named on stderr, its tests are errors in the book,
  # and the others are graded as ever.
  grade(STATUS 2 ARGS --test examples/exercises/parity.tests examples/exercises/parity.txt
        "${scratch}/missing.txt" examples/exercises/parity.txt
        STDOUT_TEXT "examples/exercises/parity.txt: 6/6 passed\nexamples/exercises/parity.txt: 6/6 passed\n"
        STDERR "^tapewright-trace: cannot open [^\n]*missing.txt: [^\n]+\n$")
  file(READ "${scratch}/grades.csv" csv)
  string(REGEX MATCHALL "missing.txt,[0-9]+,error," rows "${csv}")
  list(LENGTH rows count)
  if(NOT count EQUAL 6)
    string(APPEND failures "the book holds ${count} error rows for missing.txt, not 6\n${csv}")
  endif()
  # In Japanese the reason is Japanese on stderr, and the book the same English one.
  file(RENAME "${scratch}/grades.csv" "${scratch}/grades.en.csv")
  grade(STATUS 2 LANG ja ARGS --test examples/exercises/parity.tests examples/exercises/parity.txt
        "${scratch}/missing.txt" examples/exercises/parity.txt
        STDOUT_TEXT "examples/exercises/parity.txt: 6/6 合格\nexamples/exercises/parity.txt: 6/6 合格\n"
        STDERR "^tapewright-trace: [^\n]*missing.txt を開けません: [^\n]+\n$" CSV "${scratch}/grades.en.csv")
  # A test file that cannot be read.
  grade(STATUS 2 ARGS --test "${scratch}/none.tests" examples/exercises/parity.txt NO_STDOUT
        STDERR "cannot open [^\n]*none.tests" NO_CSV)
elseif(CASE STREQUAL "order")
  # 160 machines, passing, failing and running on in turn, named against their order:
  # the output follows the order of the arguments whatever order the workers finish in.
  file(READ "${fixtures}/answers.out" all)
  set(kinds bob dave alice)
  set(files "")
  set(expected "")
  foreach(i RANGE 159)
    math(EXPR name "1000 - ${i}")
    math(EXPR kind "${i} % 3")
    list(GET kinds ${kind} answer)
    set(copy "${scratch}/m${name}.txt")
    file(COPY_FILE "${SOURCE}/${answers}/${answer}.txt" "${copy}")
    string(REGEX MATCHALL "[^\n]*/${answer}\\.txt[^\n]*\n" lines "${all}")
    string(REPLACE ";" "" lines "${lines}")
    string(REPLACE "${answers}/${answer}.txt" "${copy}" lines "${lines}")
    string(APPEND expected "${lines}")
    list(APPEND files "${copy}")
  endforeach()
  grade(STATUS 1 ARGS --test examples/exercises/binary_increment.tests ${files} STDOUT_TEXT "${expected}")
  file(STRINGS "${scratch}/grades.csv" rows)
  list(LENGTH rows count)
  if(NOT count EQUAL 961)
    string(APPEND failures "the book holds ${count} lines, not a header and 960 rows\n")
  endif()
elseif(CASE STREQUAL "outputs")
  # No output may take the place of the test file or a machine; a book that cannot be
  # written is refused before anything is graded.
  file(COPY_FILE "${SOURCE}/examples/exercises/parity.txt" "${scratch}/parity.txt")
  file(COPY_FILE "${SOURCE}/examples/exercises/parity.tests" "${scratch}/parity.tests")
  foreach(target parity.txt parity.tests)
    execute_process(COMMAND ${emulator} ${TOOL} --lang en --test "${scratch}/parity.tests" "${scratch}/parity.txt"
                            --csv "${scratch}/${target}" TIMEOUT 60 RESULT_VARIABLE status ERROR_VARIABLE err)
    execute_process(COMMAND ${emulator} ${TOOL} --lang en -o "${scratch}/${target}" --test "${scratch}/parity.tests"
                            "${scratch}/parity.txt" TIMEOUT 60 RESULT_VARIABLE status2 ERROR_VARIABLE err2)
    file(READ "${scratch}/${target}" now)
    file(READ "${SOURCE}/examples/exercises/${target}" was)
    if(NOT status EQUAL 2 OR NOT status2 EQUAL 2 OR NOT "${now}" STREQUAL "${was}" OR
       NOT "${err}${err2}" MATCHES "the output would destroy it.*the output would destroy it")
      string(APPEND failures "an output onto ${target}: status ${status} and ${status2}\n${err}${err2}")
    endif()
  endforeach()
  execute_process(COMMAND ${emulator} ${TOOL} --lang en --test "${scratch}/parity.tests" "${scratch}/parity.txt"
                          --csv "${scratch}/no-such-folder/grades.csv" TIMEOUT 60
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 2 OR NOT "${err}" MATCHES "cannot write [^\n]*grades.csv" OR NOT "${out}" STREQUAL "")
    string(APPEND failures "a book in a missing folder: status ${status}\n${out}${err}")
  endif()
else()
  string(APPEND failures "no case ${CASE}\n")
endif()

finish_script("${CASE}")
