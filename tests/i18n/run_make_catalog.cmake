# Runs the catalog's generator on two .po files and checks that it refuses them with
# the complaint expected, or (without EXPECT) that it makes the table.
#   -DTOOL=make_catalog -DEN=en.po -DJA=ja.po -DOUT=folder [-DEXPECT=regex]
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND ${TOOL} ${OUT}/message_ids.h ${OUT}/catalog_table.cpp en=${EN} ja=${JA}
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT EXPECT)
  if(NOT status EQUAL 0 OR NOT EXISTS ${OUT}/catalog_table.cpp)
    message(FATAL_ERROR "the generator refused ${EN} and ${JA} (status ${status}):\n${err}")
  endif()
  return()
endif()
if(status EQUAL 0)
  message(FATAL_ERROR "the generator took ${JA}, which it must refuse")
endif()
if(NOT err MATCHES "${EXPECT}")
  message(FATAL_ERROR "the generator's complaint about ${JA} does not match \"${EXPECT}\":\n${err}")
endif()
