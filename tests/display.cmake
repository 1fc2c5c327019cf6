# LCD row-damage detector and refresh-strip planner.
j6_gtest(display_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_detector_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/display_collision_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/display_strip_test.cpp
  LIBS j6_display)
j6_golden_test(lcddamage lcddamage)
