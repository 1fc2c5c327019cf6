# The saved fuzz corpora replayed through the same harness bodies, without
# libFuzzer (tests/fuzz/replay_main.cpp), as part of the default test run.
foreach(h link ufw layout)
  add_executable(update_fuzz_replay_${h} ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_${h}.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzz/replay_main.cpp)
  target_compile_options(update_fuzz_replay_${h} PRIVATE -Wall -Wextra -Werror)
  target_include_directories(update_fuzz_replay_${h} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fuzz)
  target_link_libraries(update_fuzz_replay_${h} PRIVATE j6_update_fake_host)
  add_test(NAME update_fuzz_replay_${h}
           COMMAND update_fuzz_replay_${h} ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus/${h})
endforeach()
