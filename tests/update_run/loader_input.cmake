# Configures the project with J6_TRUSTED_LOADER naming files of each kind and
# checks that only a 6898-byte file with the loader tag on a byte boundary
# inside its first 512 bytes is accepted.
#   cmake -DSOURCE=<project> -DWORK=<scratch dir> -P loader_input.cmake
set(tag "QUINTAR-LOADER-1")
string(REPEAT "x" 6898 filler)

# make_loader(NAME SIZE TAG_AT): SIZE bytes of filler, the tag at TAG_AT (-1: none).
function(make_loader name size tag_at)
  string(SUBSTRING "${filler}" 0 ${size} body)
  if(tag_at GREATER_EQUAL 0)
    string(SUBSTRING "${body}" 0 ${tag_at} head)
    math(EXPR rest "${tag_at} + 16")
    string(SUBSTRING "${body}" ${rest} -1 tail)
    set(body "${head}${tag}${tail}")
  endif()
  file(WRITE "${WORK}/${name}.bin" "${body}")
endfunction()

# expect(NAME ACCEPTED MESSAGE): configure with that file; a refusal must
# stop the configure step with MESSAGE in its output.
set(failures 0)
function(expect name accepted message)
  execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${WORK}/build-${name}" -G Ninja
                          -DJ6_BUILD_TESTS=OFF -DJ6_BUILD_BENCH=OFF "-DJ6_TRUSTED_LOADER=${WORK}/${name}.bin"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # CMake folds long messages over lines, depending on the length of the path.
  string(REGEX REPLACE "[ \t\r\n]+" " " out "${out}")
  if(accepted AND NOT rc EQUAL 0)
    message(SEND_ERROR "${name}: refused, expected accepted:\n${out}")
  elseif(NOT accepted AND rc EQUAL 0)
    message(SEND_ERROR "${name}: accepted, expected refused")
  elseif(NOT accepted AND NOT out MATCHES "${message}")
    message(SEND_ERROR "${name}: refused without \"${message}\":\n${out}")
  else()
    message(STATUS "ok ${name}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
make_loader(short 6897 64)
make_loader(long 6898 64)
file(APPEND "${WORK}/long.bin" "x")
make_loader(untagged 6898 -1)
make_loader(tag-at-497 6898 497)
make_loader(tag-at-600 6898 600)
make_loader(tag-at-496 6898 496)
make_loader(tag-at-0 6898 0)
# The tag's hex digits half a byte out of step, at byte 8, before a real tag:
# the search must not stop at the first, misaligned match.
make_loader(ghost-then-tag 6898 100)
string(ASCII 5 21 84 148 229 68 21 34 212 196 244 20 68 85 34 211 16 ghost)
file(READ "${WORK}/ghost-then-tag.bin" body)
string(SUBSTRING "${body}" 0 8 head)
string(SUBSTRING "${body}" 25 -1 tail)
file(WRITE "${WORK}/ghost-then-tag.bin" "${head}${ghost}${tail}")

expect(short FALSE "has 6897 bytes; the built-in loader has 6898")
expect(long FALSE "has 6899 bytes; the built-in loader has 6898")
expect(untagged FALSE "lacks \"QUINTAR-LOADER-1\" in its first 512 bytes")
expect(tag-at-497 FALSE "lacks \"QUINTAR-LOADER-1\" in its first 512 bytes")
expect(tag-at-600 FALSE "lacks \"QUINTAR-LOADER-1\" in its first 512 bytes")
expect(tag-at-496 TRUE "")
expect(tag-at-0 TRUE "")
expect(ghost-then-tag TRUE "")
