# The firmware symbol check over every firmware library, and a canary that
# shows the check does catch `new` and standard I/O.
get_property(_fw_libs GLOBAL PROPERTY J6_FIRMWARE_LIBS)
set(_fw_files)
foreach(_lib IN LISTS _fw_libs)
  list(APPEND _fw_files $<TARGET_FILE:${_lib}>)
endforeach()
add_test(NAME firmware_no_heap_no_io
         COMMAND ${PROJECT_SOURCE_DIR}/tools/check_firmware_symbols.sh ${CMAKE_NM} ${_fw_files})

add_library(j6_heap_canary STATIC ${CMAKE_CURRENT_LIST_DIR}/canary/heap_canary.cpp)
add_test(NAME firmware_check_catches_heap
         COMMAND ${PROJECT_SOURCE_DIR}/tools/check_firmware_symbols.sh ${CMAKE_NM} $<TARGET_FILE:j6_heap_canary>)
set_tests_properties(firmware_check_catches_heap PROPERTIES WILL_FAIL TRUE)
