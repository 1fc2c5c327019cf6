# Engine tests: record, tables, keying, render stages.
j6_gtest(engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/engine_record_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_keying_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_render_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_variants_test.cpp
  LIBS j6_render_A j6_render_A_impl j6_render_fast)

# The engine programs' whole output, line by line.
foreach(_p legacyhash mixload pcmgold rockperc)
  j6_golden_test(${_p} ${_p})
endforeach()
