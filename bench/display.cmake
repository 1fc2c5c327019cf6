# LCD row-damage detector: a Google Benchmark in time, and a plain driver
# whose instruction count callgrind measures (see display_cost.cpp).
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(display_bench ${CMAKE_CURRENT_LIST_DIR}/display_bench.cpp)
  target_link_libraries(display_bench PRIVATE j6_display benchmark::benchmark_main)
else()
  message(STATUS "display_bench left out: Google Benchmark not found (Debian package libbenchmark-dev; tools/deps.sh installs it)")
endif()
add_executable(display_cost ${CMAKE_CURRENT_LIST_DIR}/display_cost.cpp)
target_link_libraries(display_cost PRIVATE j6_display)
