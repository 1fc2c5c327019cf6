# Performance layer and project tests.
j6_gtest(performance_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/performance_scales_test.cpp
  LIBS j6_performance j6_render_A)
