# Performance layer and project tests.
j6_gtest(performance_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/performance_scales_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/performance_chords_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/performance_keys_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/performance_project_test.cpp
  LIBS j6_performance j6_render_A)

# The strum tests watch the engine calls through a j6_render_stereo of their
# own that forwards to variant A, so they link the variant by name.
j6_gtest(performance_strum_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/performance_strum_test.cpp
  LIBS j6_performance j6_render_A_impl)
