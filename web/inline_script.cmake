# Makes the page's shell: web/page.html with the page's script (web/page.js) written into
# its module script, the example machines (EXAMPLES, the .txt files of a folder) into its
# examples menu, and the state diagram's layout library (dagre, from npm) with its
# licences into a script of its own, so that the page stays one file that opens from
# disk; and the licences once more as a text file for the release.
#   cmake -DTEMPLATE=page.html -DSCRIPT=page.js -DEXAMPLES=examples -DLAYOUT=node_modules/@dagrejs
#         -DOUT=shell.html -DLICENSES=THIRD-PARTY.txt -P inline_script.cmake
file(READ ${TEMPLATE} page)

# Text that would end or change the script it is written into.
function(check_script name text)
  string(TOLOWER "${text}" lowered)
  foreach(forbidden "</script" "<!--" "{{{")
    string(FIND "${lowered}" "${forbidden}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${name} holds \"${forbidden}\", which would end or change the page's script")
    endif()
  endforeach()
endfunction()

# Writes text where the template holds placeholder.
function(fill placeholder text)
  string(FIND "${page}" "${placeholder}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} has no ${placeholder}")
  endif()
  string(REPLACE "${placeholder}" "${text}" filled "${page}")
  set(page "${filled}" PARENT_SCOPE)
endfunction()

file(READ ${SCRIPT} script)
check_script(${SCRIPT} "${script}")
fill("/*@TW_PAGE_SCRIPT@*/" "${script}")

# dagre's browser build (it holds graphlib, which it depends on), without its source
# map's comment: the map is not bundled, and nothing may be asked for beyond the page.
file(READ ${LAYOUT}/dagre/dist/dagre.min.js layout)
string(REGEX REPLACE "//# sourceMappingURL=[^\n]*" "" layout "${layout}")
check_script(${LAYOUT}/dagre/dist/dagre.min.js "${layout}")
set(licenses "The browser page tapewright.html bundles these libraries, each under its licence below.\n")
foreach(package dagre graphlib)
  file(READ ${LAYOUT}/${package}/package.json manifest)
  string(JSON version GET "${manifest}" version)
  string(JSON license GET "${manifest}" license)
  file(READ ${LAYOUT}/${package}/LICENSE text)
  string(APPEND licenses "\n@dagrejs/${package} ${version} (${license} licence)\n\n${text}")
endforeach()
check_script("the licences" "${licenses}")
string(FIND "${licenses}" "*/" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the licences hold \"*/\", which would end their comment")
endif()
fill("/*@TW_LAYOUT_LIBRARY@*/" "/*\n${licenses}*/\n${layout}")
file(WRITE ${LICENSES} "${licenses}")

# [{"name":"flip_bits.txt","hex":"7130..."},...], by file name.
file(GLOB examples RELATIVE ${EXAMPLES} ${EXAMPLES}/*.txt)
list(SORT examples)
set(entries "")
foreach(name IN LISTS examples)
  if(NOT name MATCHES "^[A-Za-z0-9_.-]+$")
    message(FATAL_ERROR "${EXAMPLES}/${name}: an example's name is letters, digits, '_', '.' and '-'")
  endif()
  file(READ ${EXAMPLES}/${name} bytes HEX)
  list(APPEND entries "{\"name\":\"${name}\",\"hex\":\"${bytes}\"}")
endforeach()
list(JOIN entries "," entries)
fill("/*@TW_EXAMPLES@*/[]" "[${entries}]")
file(WRITE ${OUT} "${page}")
