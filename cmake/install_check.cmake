# Installs the build in BUILD under the scratch prefix PREFIX and checks
# that every file in EXPECT (paths below PREFIX, ;-separated) is there:
# the host programs as well as the plugin bundle.  Used by ctest.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install: exit status ${rc}\n${out}${err}")
endif()
set(missing "")
foreach(f IN LISTS EXPECT)
  if(NOT EXISTS ${PREFIX}/${f})
    list(APPEND missing ${f})
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
if(missing)
  message(FATAL_ERROR "cmake --install left out: ${missing}\n${out}")
endif()
