# Host tool that writes the engine tables from their rules.
add_executable(j6_tablegen ${CMAKE_CURRENT_LIST_DIR}/j6_tablegen.cpp)
