# Update run: the replay suite over packer-built containers, the run's own
# tests on the emulated platform, and the power-cut table.
# The power-cut sweeps: a slice of each in every test run
# (update_run_sweep_test.cpp), the whole of them with tools/ota-sweep,
# which runs shares of update_sweep side by side.
add_library(j6_update_sweep STATIC ${CMAKE_CURRENT_LIST_DIR}/update_sweep.cpp ${CMAKE_CURRENT_LIST_DIR}/update_run_stage.cpp
            ${CMAKE_CURRENT_LIST_DIR}/update_stage_gen.cpp)
target_compile_options(j6_update_sweep PRIVATE -Wall -Wextra -Werror)
target_include_directories(j6_update_sweep PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/native)
target_link_libraries(j6_update_sweep PUBLIC j6_ota_emu j6_ota_pack)
add_executable(update_sweep ${CMAKE_CURRENT_LIST_DIR}/update_sweep_main.cpp)
target_compile_options(update_sweep PRIVATE -Wall -Wextra -Werror)
target_link_libraries(update_sweep PRIVATE j6_update_sweep)

add_test(NAME ota_suite COMMAND ${PROJECT_SOURCE_DIR}/tools/ota-suite ${CMAKE_BINARY_DIR} ${CMAKE_CROSSCOMPILING_EMULATOR})
j6_gtest(update_run_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_run_rig.cpp
          ${CMAKE_CURRENT_LIST_DIR}/update_run_powercut_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/update_run_sweep_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/update_run_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/update_claim_rule_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/update_run_never_locks_test.cpp
  LIBS j6_update_sweep)

# The whole-run fuzz harness: replayed over its saved corpus in every test
# run; built with libFuzzer only by tools/fuzz-ota-run (J6_OTA_RUN_FUZZ=ON).
# It writes its stages with the run tests' stage module and generator.
set(_run_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/ota_run_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/update_run_stage.cpp
              ${CMAKE_CURRENT_LIST_DIR}/update_stage_gen.cpp)
add_executable(update_fuzz_replay_ota_run ${_run_fuzz} ${CMAKE_CURRENT_LIST_DIR}/fuzz/replay_main.cpp)
target_compile_options(update_fuzz_replay_ota_run PRIVATE -Wall -Wextra -Werror)
target_include_directories(update_fuzz_replay_ota_run PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/native)
target_link_libraries(update_fuzz_replay_ota_run PRIVATE j6_ota_emu j6_ota_pack)
add_test(NAME update_fuzz_replay_ota_run
         COMMAND update_fuzz_replay_ota_run ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus/ota_run)
option(J6_OTA_RUN_FUZZ "Build the libFuzzer harness of the whole update run (needs clang)" OFF)
if(J6_OTA_RUN_FUZZ)
  add_executable(ota_run_fuzz ${_run_fuzz})
  target_compile_options(ota_run_fuzz PRIVATE -fsanitize=fuzzer -Wall -Wextra -Werror)
  target_include_directories(ota_run_fuzz PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/native)
  target_link_options(ota_run_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(ota_run_fuzz PRIVATE j6_ota_emu j6_ota_pack)
endif()

# J6_TRUSTED_LOADER: the configure step refuses a file of another size or
# without the loader tag.
add_test(NAME update_trusted_loader_input
         COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/loader_input
                 -P ${CMAKE_CURRENT_LIST_DIR}/update_run/loader_input.cmake)
