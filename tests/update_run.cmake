# Update run: the replay suite over packer-built containers, the run's own
# tests on the emulated platform, and the power-cut table.
add_test(NAME ota_suite COMMAND ${PROJECT_SOURCE_DIR}/tools/ota-suite ${CMAKE_BINARY_DIR})
j6_gtest(update_run_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_run_rig.cpp
          ${CMAKE_CURRENT_LIST_DIR}/update_run_powercut_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/update_run_test.cpp
  LIBS j6_ota_emu j6_ota_pack)
