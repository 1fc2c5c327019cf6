# Update run: the replay suite over packer-built containers, the run's own
# tests on the emulated platform, and the power-cut table.
add_test(NAME ota_suite COMMAND ${PROJECT_SOURCE_DIR}/tools/ota-suite ${CMAKE_BINARY_DIR})
