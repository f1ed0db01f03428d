# Runs tapewright-trace on what is no regular file, or with -o onto FILE or onto an
# output that fails, in a scratch folder of its own made under the system's temporary
# folder and removed at the end; checks the exit status, the message on stderr and that
# no file the tool was given changed.
#   -DTOOL=exe -DEMULATOR=a|b -DSOURCE=dir -DCASE=name
# Every run has a deadline of its own, so that a tool that waits on a FIFO fails the test
# instead of stalling it.
include(${CMAKE_CURRENT_LIST_DIR}/tool_script.cmake)
make_scratch()
set(machine "${SOURCE}/examples/skip_ones.txt")
# A stand-in for the browser page, for --html.
set(page "${SOURCE}/tests/trace/fixtures/page.html")
file(READ "${machine}" machine_bytes)

# tool(STATUS n STDERR regex ARGS args... [LANG ja|en] [WRAP command...]): one run of the
# tool with --lang (en unless LANG says ja), through WRAP (a shell that sets something up
# and execs the rest) when given. No word may hold a ";": a function's arguments are
# split there.
function(tool)
  cmake_parse_arguments(RUN "" "STATUS;STDERR;LANG" "ARGS;WRAP" ${ARGN})
  if(NOT RUN_LANG)
    set(RUN_LANG en)
  endif()
  execute_process(COMMAND ${RUN_WRAP} ${emulator} ${TOOL} --lang ${RUN_LANG} ${RUN_ARGS} TIMEOUT 60
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT "${status}" STREQUAL "${RUN_STATUS}")
    string(APPEND failures "tapewright-trace ${RUN_ARGS}: exit status ${status}, expected ${RUN_STATUS}\n"
                           "--- stderr\n${err}")
  elseif(RUN_STDERR AND NOT "${err}" MATCHES "${RUN_STDERR}")
    string(APPEND failures "tapewright-trace ${RUN_ARGS}: stderr does not match ${RUN_STDERR}\n"
                           "--- stderr\n${err}")
  endif()
  if(NOT "${out}" STREQUAL "")
    string(APPEND failures "tapewright-trace ${RUN_ARGS}: expected nothing on stdout\n")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# unchanged(file bytes): the file still holds exactly bytes.
function(unchanged path bytes)
  if(NOT EXISTS "${path}")
    string(APPEND failures "${path} is gone\n")
  else()
    file(READ "${path}" now)
    if(NOT "${now}" STREQUAL "${bytes}")
      string(APPEND failures "${path} changed: now ${now}\n")
    endif()
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# only_files(folder names...): nothing else is left in folder, no temporary file above all.
function(only_files folder)
  file(GLOB left RELATIVE "${folder}" "${folder}/*" "${folder}/.*")
  list(SORT left)
  set(wanted ${ARGN})
  list(SORT wanted)
  if(NOT "${left}" STREQUAL "${wanted}")
    string(APPEND failures "${folder} holds ${left}, expected ${wanted}\n")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

set(not_regular "not a regular file")
set(not_regular_ja "通常のファイルではありません")
set(range "from 1 to 18446744073709551615")
if(CASE STREQUAL "fifo")
  # Without a writer, and with one that holds it open and never writes: the tool itself,
  # through a descriptor it inherits opened for reading and writing.
  execute_process(COMMAND mkfifo "${scratch}/f.txt")
  tool(STATUS 2 STDERR "f.txt: it is a pipe \\(FIFO\\), ${not_regular}" ARGS "${scratch}/f.txt")
  tool(STATUS 2 STDERR "f.txt: it is a pipe \\(FIFO\\), ${not_regular}" ARGS "${scratch}/f.txt"
       WRAP sh -c "exec 3<>\"$0\" && exec \"$@\"" "${scratch}/f.txt")
  tool(STATUS 2 STDERR "f.txt: it is a pipe \\(FIFO\\), ${not_regular}" ARGS --check "${scratch}/f.txt")
  tool(LANG ja STATUS 2 STDERR "f.txt を開けません: パイプ（FIFO）で、${not_regular_ja}" ARGS "${scratch}/f.txt")
elseif(CASE STREQUAL "devices")
  foreach(device /dev/null /dev/zero)
    tool(STATUS 2 STDERR "${device}: it is a device, ${not_regular}" ARGS ${device})
    tool(STATUS 2 STDERR "${device}: it is a device, ${not_regular}" ARGS --tokens ${device})
    tool(LANG ja STATUS 2 STDERR "${device} を開けません: デバイスで、${not_regular_ja}" ARGS --tokens ${device})
  endforeach()
elseif(CASE STREQUAL "folder")
  tool(STATUS 2 STDERR "it is a folder, ${not_regular}" ARGS "${scratch}")
  tool(STATUS 2 STDERR "it is a folder, ${not_regular}" ARGS --html "${scratch}")
  tool(LANG ja STATUS 2 STDERR "を開けません: フォルダーで、${not_regular_ja}" ARGS --html "${scratch}")
elseif(CASE STREQUAL "output_onto_file")
  # The same file by its own name, another spelling of it, a hard link and a symbolic
  # link, in every mode: refused before anything is written.
  file(WRITE "${scratch}/m.txt" "${machine_bytes}")
  file(CREATE_LINK "${scratch}/m.txt" "${scratch}/hard.txt")
  file(CREATE_LINK "${scratch}/m.txt" "${scratch}/symbolic.txt" SYMBOLIC)
  foreach(out m.txt ./m.txt hard.txt symbolic.txt)
    foreach(mode "--check" "--tokens" "--html" "--pages")
      tool(STATUS 2 STDERR "-o .*${out} names FILE itself" ARGS ${mode} -o "${scratch}/${out}" "${scratch}/m.txt")
    endforeach()
    tool(LANG ja STATUS 2 STDERR "-o .*${out} は FILE そのものです。" ARGS -o "${scratch}/${out}" "${scratch}/m.txt")
  endforeach()
  # And the test file of --html --tests by its name and a link.
  file(WRITE "${scratch}/t.tests" "q0,1 => halts\n")
  file(CREATE_LINK "${scratch}/t.tests" "${scratch}/t-link.tests" SYMBOLIC)
  foreach(out t.tests t-link.tests)
    tool(STATUS 2 STDERR "${out} names .*t.tests itself; the output would destroy it"
         ARGS --html --page "${page}" --tests "${scratch}/t.tests" -o "${scratch}/${out}" "${scratch}/m.txt")
  endforeach()
  unchanged("${scratch}/m.txt" "${machine_bytes}")
  unchanged("${scratch}/t.tests" "q0,1 => halts\n")
  only_files("${scratch}" m.txt hard.txt symbolic.txt t.tests t-link.tests)
elseif(CASE STREQUAL "full_device")
  tool(STATUS 2 STDERR "writing /dev/full failed" ARGS -o /dev/full "${machine}")
  tool(STATUS 2 STDERR "writing /dev/full failed" ARGS --html --page "${page}" -o /dev/full "${machine}")
  tool(LANG ja STATUS 2 STDERR "/dev/full への書き込みに失敗しました: " ARGS -o /dev/full "${machine}")
elseif(CASE STREQUAL "output_too_large")
  # Each write past the first KiB fails (EFBIG; the signal that would end the tool is
  # ignored): the target keeps its old text and no temporary file is left.
  file(WRITE "${scratch}/out.txt" "old\n")
  tool(STATUS 2 STDERR "writing .*out.txt failed.*left as it was"
       ARGS --max-displays 1000 -o "${scratch}/out.txt" "${SOURCE}/tests/trace/fixtures/forever.tm"
       WRAP sh -c "trap '' XFSZ && ulimit -f 1 && exec \"$@\"" sh)
  tool(LANG ja STATUS 2 STDERR "out.txt への書き込みに失敗しました（元のままです）: "
       ARGS --max-displays 1000 -o "${scratch}/out.txt" "${SOURCE}/tests/trace/fixtures/forever.tm"
       WRAP sh -c "trap '' XFSZ && ulimit -f 1 && exec \"$@\"" sh)
  unchanged("${scratch}/out.txt" "old\n")
  only_files("${scratch}" out.txt)
elseif(CASE STREQUAL "output_folder_moved" OR CASE STREQUAL "output_folder_removed")
  # A run long enough for a watcher to move or remove the target's folder as soon as the
  # temporary file beside the target appears: the rename at the end fails.
  file(WRITE "${scratch}/sub/out.txt" "old\n")
  if(CASE STREQUAL "output_folder_moved")
    set(act "mv \"$0/sub\" \"$0/moved\"")
  else()
    set(act "rm -rf \"$0/sub\"")
  endif()
  execute_process(
    COMMAND ${emulator} ${TOOL} --max-displays 2000000 -o "${scratch}/sub/out.txt"
            "${SOURCE}/tests/trace/fixtures/forever.tm"
    COMMAND sh -c "i=0; while [ $i -lt 6000 ]; do for f in \"$0\"/sub/.out.txt.* \"$0\"/sub/out.txt.~*; do if [ -e \"$f\" ]; then ${act}; exit 0; fi; done; sleep 0.01; i=$((i+1)); done; exit 1" "${scratch}"
    TIMEOUT 120 RESULTS_VARIABLE statuses ERROR_VARIABLE err)
  if(NOT "${statuses}" STREQUAL "2;0")
    string(APPEND failures "exit statuses of the tool and the watcher ${statuses}, expected 2;0\n--- stderr\n${err}")
  endif()
  if(CASE STREQUAL "output_folder_moved")
    unchanged("${scratch}/moved/out.txt" "old\n")
    # Under Wine a handle no longer finds its file once the host moved the folder (on
    # Windows itself the folder of an open file cannot be moved), so this is native.
    if(NOT EMULATOR)
      only_files("${scratch}/moved" out.txt)
    endif()
  endif()
elseif(CASE STREQUAL "page_found")
  # The tool copied away from its build finds the page through --page, through
  # TAPEWRIGHT_PAGE (--page first) and beside itself, and without any of them says how.
  get_filename_component(tool_name "${TOOL}" NAME)
  file(COPY "${TOOL}" DESTINATION "${scratch}/moved")
  set(TOOL "${scratch}/moved/${tool_name}")
  set(preloaded "<title>skip_ones.txt - tapewright</title>.*\"name\":\"skip_ones.txt\"")
  set(no_page "--html needs the browser page.*--page PAGE or TAPEWRIGHT_PAGE")
  tool(STATUS 2 STDERR "${no_page}" ARGS --html -o "${scratch}/none.html" "${machine}")
  tool(LANG ja STATUS 2 STDERR "--html にはブラウザーのページが必要です（探したのはこのツールと同じフォルダーにあるページです）"
       ARGS --html -o "${scratch}/none.html" "${machine}")
  tool(STATUS 0 ARGS --html --page "${page}" -o "${scratch}/option.html" "${machine}")
  tool(STATUS 0 ARGS --html -o "${scratch}/variable.html" "${machine}"
       WRAP ${CMAKE_COMMAND} -E env "TAPEWRIGHT_PAGE=${page}")
  tool(STATUS 0 ARGS --html --page "${page}" -o "${scratch}/first.html" "${machine}"
       WRAP ${CMAKE_COMMAND} -E env "TAPEWRIGHT_PAGE=${scratch}/no-such-page.html")
  tool(STATUS 2 STDERR "no-such-page.html.*came from TAPEWRIGHT_PAGE" ARGS --html -o "${scratch}/none.html" "${machine}"
       WRAP ${CMAKE_COMMAND} -E env "TAPEWRIGHT_PAGE=${scratch}/no-such-page.html")
  file(COPY_FILE "${page}" "${scratch}/moved/tapewright.html")
  tool(STATUS 0 ARGS --html -o "${scratch}/beside.html" "${machine}")
  # With a test file: its bytes beside the machine's, in base64url.
  file(WRITE "${scratch}/t.tests" "q0,1 => halts\n")
  tool(STATUS 0 ARGS --html --tests "${scratch}/t.tests" -o "${scratch}/exercise.html" "${machine}")
  file(READ "${scratch}/exercise.html" text)
  if(NOT text MATCHES "${preloaded}" OR NOT text MATCHES "\"tests\":\"cTAsMSA9PiBoYWx0cwo\"")
    string(APPEND failures "exercise.html is not the page with skip_ones.txt and t.tests preloaded:\n${text}\n")
  endif()
  foreach(made option variable first beside)
    file(READ "${scratch}/${made}.html" text)
    if(NOT text MATCHES "${preloaded}")
      string(APPEND failures "${made}.html is not the page with skip_ones.txt preloaded:\n${text}\n")
    endif()
  endforeach()
  if(EXISTS "${scratch}/none.html")
    string(APPEND failures "a run without a page made its OUT\n")
  endif()
elseif(CASE STREQUAL "help_and_version")
  # On stdout with status 0, in English and in Japanese, and in the locale's language
  # without --lang: the usage names every mode and option, the page's variable, what -o
  # does with the kinds of OUT, how the language is chosen and what stays the same in
  # both, and the grade book's language; the version is the project's.
  set(options --pages --status --utf8 --max-displays --tokens --configs --check --html --dot --page --tests -o --help --version
      --test --csv TAPEWRIGHT_PAGE SIGINT --lang LC_ALL LC_MESSAGES LANG "error|warning" "FILE:LINE: ")
  set(words_en "usage: tapewright-trace" "hard links" "symbolic link" "a device or a FIFO" "refused"
      "expected ..., got ..." "k/n" "passed" "English and ASCII")
  set(words_ja "使い方: tapewright-trace" "ハードリンク" "シンボリックリンク" "デバイスや FIFO" "断ります"
      "期待は ...、結果は ..." "k/n" "合格" "英語の ASCII")
  foreach(run "en|--lang|en" "ja|--lang|ja" "ja|--help" "en|--lang|ja|--lang|en")
    string(REPLACE "|" ";" run "${run}")
    list(POP_FRONT run language)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LC_ALL --unset=LC_MESSAGES LANG=ja_JP.UTF-8
                            ${emulator} ${TOOL} ${run} --help
                    TIMEOUT 60 RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    foreach(word ${options} ${words_${language}})
      string(FIND "${out}" "${word}" at)
      if(at LESS 0)
        string(APPEND failures "--help (${run}) does not name ${word}\n")
      endif()
    endforeach()
    if(NOT status EQUAL 0 OR NOT "${err}" STREQUAL "")
      string(APPEND failures "--help (${run}): status ${status}, stderr ${err}\n")
    endif()
  endforeach()
  execute_process(COMMAND ${emulator} ${TOOL} --version TIMEOUT 60 RESULT_VARIABLE status OUTPUT_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT out MATCHES "^tapewright-trace [0-9]+\\.[0-9]+\r?\n$")
    string(APPEND failures "--version: status ${status}, stdout ${out}\n")
  endif()
elseif(CASE STREQUAL "count_range")
  foreach(count 0 18446744073709551616 99999999999999999999 -1 1e3)
    tool(STATUS 2 STDERR "--max-displays needs a whole number ${range}" ARGS --max-displays ${count} "${machine}")
  endforeach()
  tool(LANG ja STATUS 2 STDERR "--max-displays には1から18446744073709551615までの整数を"
       ARGS --max-displays 18446744073709551616 "${machine}")
  # The ends of the range are counts.
  tool(STATUS 0 ARGS --max-displays 18446744073709551615 -o "${scratch}/out.txt" "${machine}")
  tool(STATUS 3 ARGS --max-displays 1 -o "${scratch}/out.txt" "${machine}")
else()
  message(FATAL_ERROR "unknown CASE ${CASE}")
endif()

finish_script("${CASE}")
