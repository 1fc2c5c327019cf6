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

# Each fingerprint program's two builds must print the same lines: both are
# compared with one golden file.
foreach(_p edgeprint polyprint stateprint)
  foreach(_v a b)
    add_test(NAME golden_${_p}_${_v}
             COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${_p}_${_v}> -DGOLDEN=${PROJECT_SOURCE_DIR}/tests/golden/${_p}.txt
                     -DEXPECT_RC=0 -P ${PROJECT_SOURCE_DIR}/cmake/golden_check.cmake)
  endforeach()
endforeach()
