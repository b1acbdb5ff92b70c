# Runs one test program in a fresh, empty data folder and removes it afterwards.
file(REMOVE_RECURSE ${DATA})
file(MAKE_DIRECTORY ${DATA}/tmp)
execute_process(COMMAND ${EXE} RESULT_VARIABLE rc)
if(rc EQUAL 0)
  file(REMOVE_RECURSE ${DATA})
else()
  message(FATAL_ERROR "test failed: ${rc} (data kept in ${DATA})")
endif()
