# Host tool that writes the engine tables from their rules; the wheel tables
# it writes through the engine's own shaping formula (engine/tonewheel.h).
add_executable(j6_tablegen ${CMAKE_CURRENT_LIST_DIR}/j6_tablegen.cpp)
target_include_directories(j6_tablegen PRIVATE ${PROJECT_SOURCE_DIR}/engine)
