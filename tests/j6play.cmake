# The score player: its parser and render loop through the library, and the
# programs themselves (j6play, j6project, the example song's generator), run
# on the examples against the engine driven directly.
if(NOT TARGET j6play OR NOT TARGET j6_render_A)
  return()
endif()
j6_gtest(j6play_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/j6play_score_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/j6play_player_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/j6play_program_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/j6play_midi_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/j6play_perf_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/j6play_blocks_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/j6play_hostile_test.cpp
  LIBS j6play_core j6_render_A)
# J6PLAY_RUNNER: what runs a cross-built j6play (empty in a host build).
target_compile_definitions(j6play_tests PRIVATE
  J6PLAY_PATH="$<TARGET_FILE:j6play>"
  J6PLAY_RUNNER="${J6_TEST_EMULATOR}"
  J6PROJECT_PATH="$<TARGET_FILE:j6project>"
  J6_MAKE_EXAMPLE_MIDI="$<TARGET_FILE:j6_make_example_midi>"
  J6_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples"
  J6_VERSION="${PROJECT_VERSION}")
add_dependencies(j6play_tests j6play j6project j6_make_example_midi)
