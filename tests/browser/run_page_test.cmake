# Runs the browser page's test, or skips it with the reason when node or chromium is
# missing.  -DTOOL=tapewright-trace -DPAGE=build-web/tapewright.html -DSOURCE=repository
find_program(NODE node)
if(DEFINED ENV{TAPEWRIGHT_CHROMIUM})
  set(CHROMIUM $ENV{TAPEWRIGHT_CHROMIUM})
else()
  find_program(CHROMIUM chromium PATHS /usr/bin NO_DEFAULT_PATH)
endif()
if(NOT NODE)
  message("browser_page skipped: node is not installed")
  return()
endif()
if(NOT CHROMIUM OR NOT EXISTS "${CHROMIUM}")
  message("browser_page skipped: chromium is not installed (Debian package chromium)")
  return()
endif()
if(NOT EXISTS "${SOURCE}/tests/browser/node_modules/puppeteer-core")
  message(FATAL_ERROR "tests/browser needs its npm packages: run npm ci --prefix ${SOURCE}/tests/browser")
endif()
if(NOT EXISTS "${PAGE}")
  message(FATAL_ERROR "the browser page ${PAGE} is not built: run bash scripts/web.sh")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env TAPEWRIGHT_CHROMIUM=${CHROMIUM}
                        ${NODE} ${SOURCE}/tests/browser/page_test.mjs --page ${PAGE} --tool ${TOOL}
                        --source ${SOURCE}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the browser page's test failed (status ${status})")
endif()
