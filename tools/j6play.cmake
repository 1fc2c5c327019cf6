# j6play, the score player: the score parser and player as a library the
# tests share, and the program, which links every render variant the
# engine provides.
set(_j6play_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(j6play_core STATIC
  ${_j6play_dir}/score.cpp
  ${_j6play_dir}/player.cpp
  ${_j6play_dir}/wav.cpp
  ${_j6play_dir}/atomic_file.cpp)
target_compile_options(j6play_core PRIVATE -Wall -Wextra -Werror)
target_include_directories(j6play_core PUBLIC ${_j6play_dir} ${PROJECT_SOURCE_DIR}/native)
target_link_libraries(j6play_core PUBLIC j6_engine)

j6_host_program(j6play SOURCES ${_j6play_dir}/j6play.cpp LIBS j6play_core)

# The engine folder is configured after this one, so which variants exist
# is only known at the end of the top-level directory: decide there.
function(j6play_link_variants)
  set(_found OFF)
  foreach(_v c b a A)
    if(TARGET j6_render_${_v}_impl)
      target_link_libraries(j6play PRIVATE j6_render_${_v}_impl)
      target_compile_definitions(j6play PRIVATE J6PLAY_VARIANT_${_v})
      set(_found ON)
    endif()
  endforeach()
  if(NOT _found)
    message(STATUS "j6play: no render variant in this configuration; not built")
    set_target_properties(j6play j6play_core PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL j6play_link_variants)
