# Makes the page's shell: web/page.html with the page's script (web/page.js) written into
# its module script, so that the page stays one file that opens from disk.
#   cmake -DTEMPLATE=page.html -DSCRIPT=page.js -DOUT=shell.html -P inline_script.cmake
file(READ ${TEMPLATE} page)
file(READ ${SCRIPT} script)
string(TOLOWER "${script}" lowered)
foreach(forbidden "</script" "<!--" "{{{")
  string(FIND "${lowered}" "${forbidden}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${SCRIPT} holds \"${forbidden}\", which would end or change the page's script")
  endif()
endforeach()
string(FIND "${page}" "/*@TW_PAGE_SCRIPT@*/" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${TEMPLATE} has no /*@TW_PAGE_SCRIPT@*/ for the script")
endif()
string(REPLACE "/*@TW_PAGE_SCRIPT@*/" "${script}" page "${page}")
file(WRITE ${OUT} "${page}")
