# The score reader's fuzz harness (tests/fuzz/score_fuzz.cpp): its saved
# corpus replayed without libFuzzer in the default test run, and, with
# J6_SCORE_FUZZ (clang; tools/fuzz-score sets it), the libFuzzer program.
if(NOT TARGET j6play_core)
  return()
endif()
add_executable(score_fuzz_replay ${CMAKE_CURRENT_LIST_DIR}/fuzz/score_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzz/replay_main.cpp)
target_compile_options(score_fuzz_replay PRIVATE -Wall -Wextra -Werror)
target_link_libraries(score_fuzz_replay PRIVATE j6play_core)
add_test(NAME score_fuzz_replay COMMAND score_fuzz_replay ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus/score)

if(J6_SCORE_FUZZ)
  # The reader's own sources are built into the harness, so that libFuzzer's
  # coverage sees them.
  add_executable(score_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/score_fuzz.cpp ${PROJECT_SOURCE_DIR}/player/score.cpp
                            ${PROJECT_SOURCE_DIR}/player/printable.cpp)
  target_compile_options(score_fuzz PRIVATE -fsanitize=fuzzer -Wall -Wextra -Werror)
  target_link_options(score_fuzz PRIVATE -fsanitize=fuzzer)
  target_include_directories(score_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/player ${PROJECT_SOURCE_DIR}/native)
  target_link_libraries(score_fuzz PRIVATE j6_engine)
endif()
