# Collects the sources of a deliverable: every .h/.cpp/.qrc below the given folders.
function(lmv_collect_sources out)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${dir}/*.cpp ${dir}/*.h ${dir}/*.hpp ${dir}/*.qrc)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

set(LMV_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(LMV_WARNINGS_AS_ERRORS)
  list(APPEND LMV_WARNINGS -Werror)
endif()
