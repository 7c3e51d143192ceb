# Runs a generator into OUT and fails when its output differs from the file KEPT in the
# repository: generated files are made again, never edited by hand.
execute_process(COMMAND python3 ${GENERATOR} ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${KEPT} ${OUT} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${KEPT} is not what ${GENERATOR} writes: run it again")
endif()
