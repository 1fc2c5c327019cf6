# The update run, the device's built-in loader and the emulated platform.
#
# j6_trusted_loader : the built-in loader image (6898 bytes, read-only data).
#   By default generated from a fixed seed by packer/make_trusted_loader.cpp;
#   -DJ6_TRUSTED_LOADER=/path/to/loader.bin embeds that file instead, which
#   must be 6898 bytes long and carry "QUINTAR-LOADER-1" in its first 512
#   bytes.  The image is also written as generated/trusted_loader.bin for
#   the container packer and the tests.
# j6_ota_run        : j6_ota_update and its steps (firmware).
# j6_ota_emu        : the emulated flash, host and clock (workstation code).
#
# The known earlier release.  The device recognises one earlier loader by
# its body length and CRC and its header CRC, and trusts the application
# image released with it by SHA-256.  The defaults describe the release that
#   ota_pack -o known.ufw --seed 2 --app-size 90000 --loader-size 5000
# builds (every byte comes from the packer's seeded generator): a 5000-byte
# loader body with CRC 0xC7DD under a header with CRC 0x26CA.  The test
# UpdateRunKnownRelease rebuilds that release and checks these values.

set(J6_TRUSTED_LOADER "" CACHE FILEPATH "6898-byte built-in loader to embed (empty: generate from the fixed seed)")
# Each is a cache variable; left empty it takes the default release's value
# below, so that a change of the default reaches every build directory.  A
# value of zero never names a release (no loader body is empty) and counts
# as empty too.
set(J6_OTA_KNOWN_LOADER_LENGTH "" CACHE STRING "Body length of the recognised earlier loader, at most 20192 (empty: 5000)")
set(J6_OTA_KNOWN_LOADER_CRC "" CACHE STRING "ota_crc16 of the recognised earlier loader's body (empty: 0xC7DD)")
set(J6_OTA_KNOWN_LOADER_HEADER_CRC "" CACHE STRING "Header CRC of the recognised earlier loader file (empty: 0x26CA)")
set(J6_OTA_KNOWN_APP_DIGEST "" CACHE STRING "SHA-256 (64 hex digits) of the application released with that loader (empty: the default release's)")
foreach(_pair "J6_OTA_KNOWN_LOADER_LENGTH=5000" "J6_OTA_KNOWN_LOADER_CRC=0xC7DD" "J6_OTA_KNOWN_LOADER_HEADER_CRC=0x26CA"
        "J6_OTA_KNOWN_APP_DIGEST=96d3c3e097d077a6f2a553c29becb01a72a0efc13d1d52506a2da04a9e14643d")
  string(REPLACE "=" ";" _pair "${_pair}")
  list(GET _pair 0 _name)
  list(GET _pair 1 _default)
  if("${${_name}}" STREQUAL "" OR "${${_name}}" MATCHES "^(0[xX])?0+$")
    set(${_name} ${_default})
  endif()
endforeach()

j6_ota_constant(J6_OTA_KNOWN_LOADER_LENGTH 20192)
j6_ota_constant(J6_OTA_KNOWN_LOADER_CRC 65535)
j6_ota_constant(J6_OTA_KNOWN_LOADER_HEADER_CRC 65535)
if(NOT J6_OTA_KNOWN_APP_DIGEST MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "J6_OTA_KNOWN_APP_DIGEST=${J6_OTA_KNOWN_APP_DIGEST} is not hexadecimal")
endif()
string(LENGTH "${J6_OTA_KNOWN_APP_DIGEST}" _digest_len)
if(NOT _digest_len EQUAL 64)
  message(FATAL_ERROR "J6_OTA_KNOWN_APP_DIGEST must have 64 hex digits, it has ${_digest_len}")
endif()
string(REGEX REPLACE "([0-9a-fA-F][0-9a-fA-F])" "0x\\1," J6_OTA_KNOWN_APP_DIGEST_BYTES "${J6_OTA_KNOWN_APP_DIGEST}")
set(J6_OTA_KNOWN_LOADER_LENGTH ${J6_OTA_KNOWN_LOADER_LENGTH_HEX})
set(J6_OTA_KNOWN_LOADER_CRC ${J6_OTA_KNOWN_LOADER_CRC_HEX})
set(J6_OTA_KNOWN_LOADER_HEADER_CRC ${J6_OTA_KNOWN_LOADER_HEADER_CRC_HEX})
configure_file(${CMAKE_CURRENT_LIST_DIR}/ota_known_release.h.in ${J6_OTA_GENERATED_DIR}/ota_known_release.h @ONLY)

# The built-in loader.
set(_loader_cpp ${J6_OTA_GENERATED_DIR}/trusted_loader.cpp)
set(J6_TRUSTED_LOADER_BIN ${J6_OTA_GENERATED_DIR}/trusted_loader.bin CACHE INTERNAL "built-in loader image")
set(_loader_input)
if(J6_TRUSTED_LOADER)
  if(NOT EXISTS "${J6_TRUSTED_LOADER}")
    message(FATAL_ERROR "J6_TRUSTED_LOADER=${J6_TRUSTED_LOADER} does not exist")
  endif()
  file(SIZE "${J6_TRUSTED_LOADER}" _loader_size)
  if(NOT _loader_size EQUAL 6898)
    message(FATAL_ERROR "J6_TRUSTED_LOADER=${J6_TRUSTED_LOADER} has ${_loader_size} bytes; the built-in loader has 6898")
  endif()
  file(READ "${J6_TRUSTED_LOADER}" _loader_head LIMIT 512 HEX)
  string(HEX "QUINTAR-LOADER-1" _tag_hex)
  # The match must start on a byte boundary: an even number of hex digits
  # before it (a first match half a byte out of step must not hide a real
  # one further on).
  if(NOT _loader_head MATCHES "^(..)*${_tag_hex}")
    message(FATAL_ERROR "J6_TRUSTED_LOADER=${J6_TRUSTED_LOADER} lacks \"QUINTAR-LOADER-1\" in its first 512 bytes")
  endif()
  set(_loader_input ${J6_TRUSTED_LOADER})
endif()
add_custom_command(OUTPUT ${_loader_cpp} ${J6_TRUSTED_LOADER_BIN}
                   COMMAND j6_make_trusted_loader ${_loader_cpp} ${J6_TRUSTED_LOADER_BIN} ${_loader_input}
                   DEPENDS j6_make_trusted_loader ${_loader_input}
                   COMMENT "Built-in loader image")
add_custom_target(j6_trusted_loader_bin DEPENDS ${J6_TRUSTED_LOADER_BIN})
j6_firmware_library(j6_trusted_loader ${_loader_cpp})
target_link_libraries(j6_trusted_loader PUBLIC j6_ota_headers)

j6_firmware_library(j6_ota_run ota_stage.cpp ota_trust.cpp ota_claim.cpp ota_update.cpp)
target_link_libraries(j6_ota_run PUBLIC j6_ota_core j6_trusted_loader)

if(NOT J6_DEVICE)
  add_library(j6_ota_emu STATIC ota_emu.cpp)
  target_compile_options(j6_ota_emu PRIVATE -Wall -Wextra -Werror)
  # The tear model draws from the host programs' xorshift32.
  target_include_directories(j6_ota_emu PRIVATE ${PROJECT_SOURCE_DIR}/native)
  target_link_libraries(j6_ota_emu PUBLIC j6_ota_run)
endif()
