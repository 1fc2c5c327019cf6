# The host programs' file helpers (fileio/), and the programs that take
# files (the packer, the replay program) run on hostile inputs.
j6_gtest(fileio_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/fileio_test.cpp LIBS j6_fileio)

if(TARGET ota_pack AND TARGET otareplay)
  j6_gtest(update_programs_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_programs_test.cpp LIBS j6_ota_pack)
  target_compile_definitions(update_programs_tests PRIVATE
    J6PLAY_RUNNER="${J6_TEST_EMULATOR}"
    J6PLAY_PATH="$<TARGET_FILE:ota_pack>"
    OTA_PACK_PATH="$<TARGET_FILE:ota_pack>"
    OTAREPLAY_PATH="$<TARGET_FILE:otareplay>"
    J6_VERSION="${PROJECT_VERSION}")
  add_dependencies(update_programs_tests ota_pack otareplay)
endif()

# `cmake --install` puts the programs that take files in bin/, beside the
# plugin bundle.
set(_installed "")
foreach(_program IN ITEMS j6play j6project ota_pack otareplay)
  if(TARGET ${_program})
    list(APPEND _installed bin/${_program})
  endif()
endforeach()
if(TARGET j6_lv2)
  list(APPEND _installed ${CMAKE_INSTALL_LIBDIR}/lv2/j6.lv2/manifest.ttl)
endif()
add_test(NAME install_puts_the_programs
         COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install-check
                 "-DEXPECT=${_installed}" -P ${PROJECT_SOURCE_DIR}/cmake/install_check.cmake)
