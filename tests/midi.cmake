# The MIDI map, the swell and the event-split render (j6_midi), with the
# engine's variant A; and proof that the real-time part neither allocates
# at run time nor references the heap or standard I/O at all.
j6_gtest(midi_map_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/midi_map_test.cpp LIBS j6play_core j6_render_A)
j6_gtest(midi_realtime_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/midi_realtime_test.cpp LIBS j6_midi j6_render_A)
add_test(NAME midi_realtime_no_heap_no_io
         COMMAND ${PROJECT_SOURCE_DIR}/tools/check_firmware_symbols.sh ${CMAKE_NM} $<TARGET_FILE:j6_midi>)
j6_gtest(midi_file_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/midi_file_test.cpp LIBS j6play_core j6_render_A)

# The project text and j6project.
j6_gtest(project_text_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/project_text_test.cpp LIBS j6play_core j6_render_A)
target_compile_definitions(project_text_tests PRIVATE J6_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
