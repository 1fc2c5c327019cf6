# Fixed-point rules, engine tables and the arithmetic checker programs.

j6_gtest(engine_fixed_point_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_fixed_point_test.cpp LIBS j6_engine)
j6_gtest(engine_tables_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_tables_test.cpp LIBS j6_engine)
j6_gtest(arith_checkers_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/arith_checkers_test.cpp LIBS j6_engine)

foreach(_program filtexact divexact rampexact gainexact)
  j6_golden_test(${_program} ${_program})
endforeach()

# A failed check of filtexact or gainexact is a standard assertion, and it
# must fire in every build type, Release included.  Each probe is the real
# program built once more with one rule made faulty by a force-included
# header; its test demands the assertion report and abnormal termination.
function(j6_assertion_probe name program fault expression)
  j6_host_program(${name} SOURCES ${PROJECT_SOURCE_DIR}/native/${program}.cpp LIBS j6_engine)
  target_compile_options(${name} PRIVATE -include ${CMAKE_CURRENT_LIST_DIR}/arith/${fault})
  add_test(NAME assertion_fires_${name}
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DSOURCE=native/${program}.cpp
                   -DEXPRESSION=${expression} "-DEMULATOR=${J6_TEST_EMULATOR}" -P ${CMAKE_CURRENT_LIST_DIR}/arith/expect_assertion.cmake)
endfunction()
j6_assertion_probe(gainexact_random_fault gainexact gain_fault.h "ref==j6_master_gain_exact(pcm,gain)")
j6_assertion_probe(filtexact_q15_fault filtexact q15_fault.h "j6_filter_q15_exact(x,g)==want")
j6_assertion_probe(filtexact_table_fault filtexact dented_table_fault.h "b>=a")
