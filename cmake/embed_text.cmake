# Writes a C++ source that holds a text file as one char array, for a program that
# carries the file within it.  -DINPUT=file -DOUTPUT=source.cpp -DNAME=identifier
file(READ "${INPUT}" text)
set(delimiter "tw_embed")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string's end )${delimiter}\"")
endif()
file(WRITE "${OUTPUT}" "// Generated from ${INPUT} by cmake/embed_text.cmake.\n"
     "extern const char ${NAME}[];\n"
     "const char ${NAME}[] = R\"${delimiter}(${text})${delimiter}\";\n")
