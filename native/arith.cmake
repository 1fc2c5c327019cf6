# The arithmetic checkers: each compares one fixed-point rule of the engine
# with a plain reference and prints a single line.
j6_host_program(filtexact SOURCES ${CMAKE_CURRENT_LIST_DIR}/filtexact.cpp LIBS j6_engine)
j6_host_program(divexact SOURCES ${CMAKE_CURRENT_LIST_DIR}/divexact.cpp LIBS j6_engine)
j6_host_program(rampexact SOURCES ${CMAKE_CURRENT_LIST_DIR}/rampexact.cpp LIBS j6_engine)
# Only the master-gain rule, which is a header-only constexpr function: the
# engine library is linked for its headers and contributes no object.
j6_host_program(gainexact SOURCES ${CMAKE_CURRENT_LIST_DIR}/gainexact.cpp LIBS j6_engine)
