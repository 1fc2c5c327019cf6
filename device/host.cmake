# The device side of a host build, when the tools for it are installed:
#
# - with arm-none-eabi GCC, the bare-metal image is cross-built as part of
#   this build, at -O2 (build-dir/device-O2) and -Os (build-dir/device-Os);
#   its link is the freestanding check (image.cmake);
# - with the Unicorn emulator's library, j6_device_run runs an image on an
#   emulated Cortex-M4 and checks its hashes against this build's (run.cpp).
#
# The default test run checks the link and the legacyhash scenario on the
# emulated core; tools/device-report runs every scenario and prints the
# size, stack and cost tables.
# A cross build of the tree (tools/armhf-tests) has no host tools to give
# the image build and no emulator library for its own target.
if(CMAKE_CROSSCOMPILING)
  return()
endif()
find_program(J6_DEVICE_CXX arm-none-eabi-g++)
find_program(J6_DEVICE_NM arm-none-eabi-nm)
find_path(J6_UNICORN_INCLUDE unicorn/unicorn.h)
find_library(J6_UNICORN_LIB unicorn)
find_path(J6_CAPSTONE_INCLUDE capstone/capstone.h)
find_library(J6_CAPSTONE_LIB capstone)

if(NOT (J6_UNICORN_INCLUDE AND J6_UNICORN_LIB))
  message(STATUS "j6_device_run left out: the Unicorn emulator not found (Debian package libunicorn-dev; tools/deps.sh installs it)")
elseif(NOT (J6_CAPSTONE_INCLUDE AND J6_CAPSTONE_LIB))
  # The run estimates cycles from each executed instruction's decoding;
  # without the disassembler it could only count instructions.
  message(STATUS "j6_device_run left out: the Capstone disassembler not found (Debian package libcapstone-dev; tools/deps.sh installs it)")
else()
  find_package(Threads REQUIRED)
  # The cycle estimate: the timing rules and the counter that feeds them
  # every instruction the emulator executes (tests/device_cycle_model_test).
  add_library(j6_cycle_model STATIC ${CMAKE_CURRENT_LIST_DIR}/cycle_model.cpp ${CMAKE_CURRENT_LIST_DIR}/cycle_counter.cpp)
  target_compile_options(j6_cycle_model PRIVATE -Wall -Wextra -Werror)
  target_include_directories(j6_cycle_model PUBLIC ${J6_UNICORN_INCLUDE} ${J6_CAPSTONE_INCLUDE} ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(j6_cycle_model PUBLIC ${J6_UNICORN_LIB} ${J6_CAPSTONE_LIB})
  add_executable(j6_device_run ${CMAKE_CURRENT_LIST_DIR}/run.cpp ${CMAKE_CURRENT_LIST_DIR}/scenarios.cpp
                 ${PROJECT_SOURCE_DIR}/bench/workloads.cpp)
  target_compile_options(j6_device_run PRIVATE -Wall -Wextra -Werror)
  target_include_directories(j6_device_run PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/native
                             ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/midi)
  target_link_libraries(j6_device_run PRIVATE j6_render_A_impl j6_render_fast j6_engine j6_cycle_model Threads::Threads)
endif()

if(NOT J6_DEVICE_CXX)
  message(STATUS "device image left out: arm-none-eabi-g++ not found (Debian packages gcc-arm-none-eabi, libnewlib-dev, libstdc++-arm-none-eabi-dev; tools/deps.sh installs them)")
  return()
endif()

include(ExternalProject)
foreach(_cfg O2 Os)
  set(_type Release)
  if(_cfg STREQUAL Os)
    set(_type MinSizeRel)
  endif()
  ExternalProject_Add(j6_device_${_cfg}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/device-${_cfg}
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/arm-none-eabi.cmake
               -DCMAKE_BUILD_TYPE=${_type} -DJ6_TABLEGEN=$<TARGET_FILE:j6_tablegen>
               -DJ6_MAKE_TRUSTED_LOADER=$<TARGET_FILE:j6_make_trusted_loader>
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    DEPENDS j6_tablegen j6_make_trusted_loader)
  set(_dir ${CMAKE_BINARY_DIR}/device-${_cfg}/device)
  # The images linked (the build fails otherwise); name the allowed
  # helpers each pulled in and look for anything forbidden that came in
  # some other way than an undefined symbol.
  add_test(NAME device_${_cfg}_link_check
           COMMAND ${CMAKE_COMMAND} -DNM=${J6_DEVICE_NM} -DDIR=${_dir}
                   -P ${CMAKE_CURRENT_LIST_DIR}/link_check.cmake)
endforeach()

# Every entry point's worst stack is bounded and within the image's reserve.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME device_stack_within_reserve
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/device-report ${CMAKE_BINARY_DIR} --check-stack)
else()
  message(STATUS "device_stack_within_reserve left out: python3 not found (Debian package python3; tools/deps.sh installs it)")
endif()

add_test(NAME device_link_refuses_float
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}/device-O2 --target j6_device_float_canary)
set_tests_properties(device_link_refuses_float PROPERTIES PASS_REGULAR_EXPRESSION "undefined reference to `__aeabi_f")

if(TARGET j6_device_run)
  foreach(_v A a b c)
    add_test(NAME device_O2_${_v}_legacyhash
             COMMAND j6_device_run --variant ${_v} ${CMAKE_BINARY_DIR}/device-O2/device/j6_device_${_v}.elf
                     entry-points legacyhash)
  endforeach()
  add_test(NAME device_Os_A_legacyhash
           COMMAND j6_device_run ${CMAKE_BINARY_DIR}/device-Os/device/j6_device_A.elf entry-points legacyhash)
endif()
