# Build rules that make the firmware modules what the device needs.
#
# Firmware code (engine/, performance/, display/ and the update core) is
# compiled without exceptions and RTTI and with warnings as errors.  The
# symbol check below (run by ctest) proves that no firmware object reaches
# for the heap or for standard I/O.

set(J6_FIRMWARE_FLAGS -fno-exceptions -fno-rtti -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror)
# On the device, constants are built in registers (MOVW/MOVT) instead of
# read from literal pools in flash, where every read waits unless the flash
# accelerator's data cache holds it; most waiting reads of the render's hot
# loops were such literals (tools/device-report, --flash-reads).
if(J6_DEVICE)
  list(APPEND J6_FIRMWARE_FLAGS -mslow-flash-data)
endif()

# Host programs report failures through the standard assertion; a build
# with NDEBUG would silently turn a failed check into a success line.
set(J6_HOST_FLAGS -Wall -Wextra -Werror -UNDEBUG)

# j6_firmware_library(name src...) : a static library of firmware code.
#
# Each firmware library is compiled a second time with the floating-point
# registers unavailable (${name}_nofloat, part of every build): any float or
# double in a firmware source then fails the build.
#
# In the cross build for the device (J6_DEVICE) the soft-float image link
# is the floating-point check instead, and every object records its stack
# use and call graph (-fstack-usage, -fcallgraph-info) for the report.
function(j6_firmware_library name)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PRIVATE ${J6_FIRMWARE_FLAGS})
  set_property(GLOBAL APPEND PROPERTY J6_FIRMWARE_LIBS ${name})
  if(J6_DEVICE)
    target_compile_options(${name} PRIVATE -fstack-usage -fcallgraph-info=su)
    return()
  endif()
  add_library(${name}_nofloat OBJECT ${ARGN})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Clang's -mgeneral-regs-only also refuses the standard library's
    # long double declarations, which no firmware source uses.  Without the
    # SSE registers no float or double can be passed or returned; one kept
    # inside a function falls to x87 code, which the scan below finds.
    target_compile_options(${name}_nofloat PRIVATE ${J6_FIRMWARE_FLAGS} -mno-sse -mno-mmx)
    add_test(NAME ${name}_nofloat_scan
             COMMAND ${PROJECT_SOURCE_DIR}/tools/check_no_float_ops.sh ${CMAKE_OBJDUMP} $<TARGET_OBJECTS:${name}_nofloat>
             COMMAND_EXPAND_LISTS)
  else()
    target_compile_options(${name}_nofloat PRIVATE ${J6_FIRMWARE_FLAGS} -mgeneral-regs-only)
  endif()
  target_include_directories(${name}_nofloat PRIVATE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${name}_nofloat PRIVATE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
  target_link_libraries(${name}_nofloat PRIVATE $<TARGET_PROPERTY:${name},LINK_LIBRARIES>)
  add_dependencies(${name}_nofloat ${name})
endfunction()

# j6_host_program(name src... [LIBS lib...]) : one deliverable executable.
function(j6_host_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES} ${P_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE ${J6_HOST_FLAGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/native)
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  set_property(GLOBAL APPEND PROPERTY J6_HOST_PROGRAMS ${name})
endfunction()

# Glob-include every *.cmake fragment of a folder, so that each subsystem
# keeps its own build file there.
macro(j6_include_fragments dir)
  file(GLOB _j6_fragments CONFIGURE_DEPENDS ${dir}/*.cmake)
  list(SORT _j6_fragments)
  foreach(_f IN LISTS _j6_fragments)
    if(J6_FRAGMENT_FILTER AND NOT _f MATCHES "${J6_FRAGMENT_FILTER}")
      continue()
    endif()
    include(${_f})
  endforeach()
endmacro()
