# Effect stages of the engine: voicing, scanner, rotary speaker, space.
# Expected values are worked out by hand from the stage rules.
foreach(_stage voicing scanner rotor space)
  j6_gtest(engine_effects_${_stage}_test
           SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_effects_${_stage}_test.cpp
           LIBS j6_engine)
endforeach()
