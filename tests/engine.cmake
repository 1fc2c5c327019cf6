# Engine tests: record, tables, keying, render stages.
j6_gtest(engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/engine_record_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_keying_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_render_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_variants_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_shaped_wheels_test.cpp
  LIBS j6_render_A j6_render_A_impl j6_render_fast)

# The vector wheel loops use the vector registers for integer lanes; their
# object code must hold no floating-point arithmetic (the other firmware
# libraries prove that by building without the vector registers at all).
if(TARGET j6_fast_vector)
  j6_gtest(engine_vector_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_vector_test.cpp LIBS j6_render_fast)
  add_test(NAME fast_vector_no_float
           COMMAND ${PROJECT_SOURCE_DIR}/tools/check_no_float_ops.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:j6_fast_vector>)
endif()

# The plain render form against the optimised variants, block by block; the
# long run is the same harness in a program of its own (tools/differential-run).
add_library(j6_differential STATIC ${CMAKE_CURRENT_LIST_DIR}/engine_differential.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/engine_record_fields.cpp)
target_compile_options(j6_differential PRIVATE -Wall -Wextra -Werror)
target_include_directories(j6_differential PUBLIC ${CMAKE_CURRENT_LIST_DIR} PRIVATE ${PROJECT_SOURCE_DIR}/native)
target_link_libraries(j6_differential PUBLIC j6_render_A_impl j6_render_fast)
j6_gtest(engine_differential_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_differential_test.cpp LIBS j6_differential)
add_executable(engine_differential_run ${CMAKE_CURRENT_LIST_DIR}/engine_differential_run.cpp)
target_compile_options(engine_differential_run PRIVATE -Wall -Wextra -Werror)
target_link_libraries(engine_differential_run PRIVATE j6_differential)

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
                     -DEXPECT_RC=0 "-DEMULATOR=${J6_TEST_EMULATOR}" -P ${PROJECT_SOURCE_DIR}/cmake/golden_check.cmake)
  endforeach()
endforeach()
