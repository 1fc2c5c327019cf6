# The render workloads, firmware-clean so that the small core runs the very
# same setup, and the driver that measures them (tools/render-cost).
j6_firmware_library(j6_workloads ${CMAKE_CURRENT_LIST_DIR}/workloads.cpp)
target_include_directories(j6_workloads PUBLIC ${CMAKE_CURRENT_LIST_DIR} PRIVATE ${PROJECT_SOURCE_DIR}/native)
target_link_libraries(j6_workloads PUBLIC j6_engine)
add_test(NAME workloads_no_heap_no_io
         COMMAND ${PROJECT_SOURCE_DIR}/tools/check_firmware_symbols.sh ${CMAKE_NM} $<TARGET_FILE:j6_workloads>)

# The driver marks the measured calls for callgrind through valgrind's
# client-request header; without valgrind it is left out.
find_path(J6_CALLGRIND_INCLUDE valgrind/callgrind.h)
if(J6_CALLGRIND_INCLUDE)
  add_executable(render_cost ${CMAKE_CURRENT_LIST_DIR}/render_cost.cpp)
  target_compile_options(render_cost PRIVATE -Wall -Wextra -Werror)
  target_include_directories(render_cost PRIVATE ${PROJECT_SOURCE_DIR}/native ${J6_CALLGRIND_INCLUDE})
  target_link_libraries(render_cost PRIVATE j6_workloads j6_render_A_impl j6_render_fast)
else()
  message(STATUS "render_cost left out: valgrind/callgrind.h not found (Debian package valgrind; tools/deps.sh valgrind installs it)")
endif()

# The small core compiles the same workloads: prove they build for it.
find_program(J6_ARM_EABI_CXX arm-none-eabi-g++)
if(J6_ARM_EABI_CXX)
  add_test(NAME workloads_build_for_cortex_m4
           COMMAND ${J6_ARM_EABI_CXX} -mcpu=cortex-m4 -mthumb -mfloat-abi=soft -std=c++20 -O2 -fno-exceptions -fno-rtti
                   -Wall -Wextra -Wconversion -Wno-sign-conversion -Werror -I${PROJECT_SOURCE_DIR}/engine -I${PROJECT_SOURCE_DIR}/native
                   -c ${CMAKE_CURRENT_LIST_DIR}/workloads.cpp -o ${CMAKE_CURRENT_BINARY_DIR}/workloads_cortex_m4.o)
endif()

# Every variant renders the workloads to the same hashes; the small core's
# runs are checked against the same lines.
foreach(_v A a b c)
  add_executable(workload_hashes_${_v} ${CMAKE_CURRENT_LIST_DIR}/workload_hashes.cpp)
  target_compile_options(workload_hashes_${_v} PRIVATE -Wall -Wextra -Werror)
  target_include_directories(workload_hashes_${_v} PRIVATE ${PROJECT_SOURCE_DIR}/native)
  target_link_libraries(workload_hashes_${_v} PRIVATE j6_workloads j6_render_${_v})
  add_test(NAME golden_workload_hashes_${_v}
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:workload_hashes_${_v}>
                   -DGOLDEN=${PROJECT_SOURCE_DIR}/tests/golden/workload_hashes.txt -DEXPECT_RC=0
                   -P ${PROJECT_SOURCE_DIR}/cmake/golden_check.cmake)
endforeach()
