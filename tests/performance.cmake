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

# libFuzzer harness of the project record; built only by tools/fuzz-project.
if(J6_PROJECT_FUZZ)
  add_executable(project_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/project_fuzz.cpp)
  target_compile_options(project_fuzz PRIVATE -fsanitize=fuzzer -Wall -Wextra -Werror)
  target_link_options(project_fuzz PRIVATE -fsanitize=fuzzer)
  target_include_directories(project_fuzz PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(project_fuzz PRIVATE j6_performance j6_render_A)
endif()

j6_golden_test(sawswitch sawswitch)
