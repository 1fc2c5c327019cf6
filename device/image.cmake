# The bare-metal image of the firmware for a Cortex-M4 (cross build only,
# see cmake/arm-none-eabi.cmake): one image per render variant, each the
# whole firmware (engine with that variant as j6_render_stereo, performance
# layer, update core, display) behind a small entry point.
#
# The link is the check: no C library, no C++ runtime and only the integer
# helpers of the compiler's support library are given to the linker, so a
# module that reaches for the heap, operator new, stdio, exceptions or a
# floating-point helper (__aeabi_f*, __aeabi_d*) leaves an undefined symbol
# and the image does not link.  The 64-bit division helpers are allowed;
# each image's link map lists which of them it pulled in, and the report
# (tools/device-report) prints them.

# The compiler's support library, cut down to its integer members.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -mcpu=cortex-m4 -mthumb -mfloat-abi=soft -print-libgcc-file-name
                OUTPUT_VARIABLE _libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(J6_INTEGER_HELPERS
  # 64-bit division and remainder
  _aeabi_ldivmod _aeabi_uldivmod _divdi3 _moddi3 _divmoddi4 _udivdi3 _umoddi3 _udivmoddi4 _dvmd_tls
  # 32-bit division (the core has divide instructions; kept for completeness)
  _udivsi3 _divsi3 _umodsi3 _modsi3
  # 64-bit shifts, compares and multiply, bit counts
  _lshrdi3 _ashrdi3 _ashldi3 _aeabi_lcmp _aeabi_ulcmp _muldi3 _negdi2 _cmpdi2 _ucmpdi2
  _clzsi2 _clzdi2 _ctzsi2 _ctzdi2 _popcount_tab _popcountsi2 _popcountdi2 _bswapsi2 _bswapdi2)
set(_helpers_dir ${CMAKE_CURRENT_BINARY_DIR}/integer_helpers)
file(MAKE_DIRECTORY ${_helpers_dir})
set(_members)
foreach(_m IN LISTS J6_INTEGER_HELPERS)
  list(APPEND _members ${_m}.o)
endforeach()
execute_process(COMMAND ${CMAKE_AR} x ${_libgcc} ${_members} WORKING_DIRECTORY ${_helpers_dir} COMMAND_ERROR_IS_FATAL ANY)
set(J6_INTEGER_HELPERS_LIB ${CMAKE_CURRENT_BINARY_DIR}/libj6_integer_helpers.a)
file(REMOVE ${J6_INTEGER_HELPERS_LIB})
execute_process(COMMAND ${CMAKE_AR} rcs ${J6_INTEGER_HELPERS_LIB} ${_members} WORKING_DIRECTORY ${_helpers_dir}
                COMMAND_ERROR_IS_FATAL ANY)

# The entry point is firmware code as well.  The startup file (vector table
# and reset handler) and the memory routines are each image's own sources;
# the startup file is the root of the link.
# The render workloads of the cost measurements (bench/) are firmware code too.
j6_firmware_library(j6_device_entry main.cpp scenarios.cpp platform.cpp ${PROJECT_SOURCE_DIR}/bench/workloads.cpp)
target_include_directories(j6_device_entry PRIVATE ${PROJECT_SOURCE_DIR}/native ${PROJECT_SOURCE_DIR}/bench
                           ${PROJECT_SOURCE_DIR}/midi ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(j6_device_entry PRIVATE j6_engine j6_performance j6_ota_run j6_display)
# Loop-idiom recognition would turn the copy loops back into calls of memcpy.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/memory.cpp PROPERTIES COMPILE_OPTIONS -fno-tree-loop-distribute-patterns)
# The helpers close every link line, after the libraries CMake appends for
# their own dependencies.
set(CMAKE_CXX_STANDARD_LIBRARIES ${J6_INTEGER_HELPERS_LIB})

set(J6_DEVICE_LD ${CMAKE_CURRENT_SOURCE_DIR}/j6_m4.ld)
# j6_device_link(name variant reserve_dir [obj...]): one image, its stack
# reserve from reserve_dir/j6_stack_reserve.ld (the linker script includes it).
function(j6_device_link name variant reserve_dir)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/startup.cpp ${CMAKE_CURRENT_LIST_DIR}/memory.cpp ${ARGN})
  target_compile_options(${name} PRIVATE ${J6_FIRMWARE_FLAGS} -fstack-usage -fcallgraph-info=su)
  set_target_properties(${name} PROPERTIES SUFFIX .elf LINK_DEPENDS "${J6_DEVICE_LD};${reserve_dir}/j6_stack_reserve.ld")
  target_link_options(${name} PRIVATE -T${J6_DEVICE_LD} -L${reserve_dir} -Wl,-Map=$<TARGET_FILE_DIR:${name}>/${name}.map
                      -Wl,--cref -Wl,--no-undefined -Wl,--fatal-warnings)
  # Entry first: it pulls the modules, which pull the engine and the helpers.
  target_link_libraries(${name} PRIVATE -Wl,--start-group
                        j6_device_entry j6_performance j6_render_${variant} j6_engine
                        j6_ota_run j6_ota_core j6_ota_codec j6_trusted_loader j6_display
                        -Wl,--end-group)
endfunction()

# The stack reserve is derived, not fixed: a probe image (the same objects,
# no reserve) is linked first, tools/device-report --stack-reserve takes the
# worst stack of every public entry point from the compiler's stack records
# and call graphs (and the probe's disassembly for the compiler's helpers)
# and adds its stated margin, and the image is linked with that reserve.
# Stack use comes from the objects alone, so the probe's figures are the
# image's.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(J6_STACK_PROBE_DIR ${CMAKE_CURRENT_BINARY_DIR}/stack_probe)
file(WRITE ${J6_STACK_PROBE_DIR}/j6_stack_reserve.ld "/* the probe images: no stack reserve */\nJ6_STACK_BYTES = 0;\n")
# j6_device_image(name variant [obj...])
function(j6_device_image name variant)
  j6_device_link(${name}_probe ${variant} ${J6_STACK_PROBE_DIR} ${ARGN})
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_reserve)
  add_custom_command(OUTPUT ${_dir}/j6_stack_reserve.ld
                     COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/device-report --stack-reserve ${variant}
                             $<TARGET_FILE:${name}_probe> ${_dir}/j6_stack_reserve.ld
                     DEPENDS ${name}_probe ${PROJECT_SOURCE_DIR}/tools/device-report
                     COMMENT "Stack reserve of ${name}")
  add_custom_target(${name}_reserve DEPENDS ${_dir}/j6_stack_reserve.ld)
  j6_device_link(${name} ${variant} ${_dir} ${ARGN})
  add_dependencies(${name} ${name}_reserve)
endfunction()

foreach(_v A a b c)
  j6_device_image(j6_device_${_v} ${_v})
endforeach()

# The check of the check: an image with one float operation in it must not
# link.  Built only on request (tests: device_link_refuses_float).
j6_device_link(j6_device_float_canary A ${J6_STACK_PROBE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/canary/float_canary.cpp)
target_link_options(j6_device_float_canary PRIVATE -Wl,--undefined=j6_float_canary)
set_target_properties(j6_device_float_canary PROPERTIES EXCLUDE_FROM_ALL ON)
