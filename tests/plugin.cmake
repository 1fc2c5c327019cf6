# The LV2 plugin, loaded by the real host library from the bundle the build
# made, compared with j6play.  Needs liblilv-dev (tools/deps.sh installs it).
if(J6_PLUGIN_BUILT)
  find_path(J6_LV2_SPEC_DIR core.lv2/lv2core.ttl PATHS /usr/lib/lv2 /usr/local/lib/lv2 NO_DEFAULT_PATH)
  add_test(NAME plugin_turtle
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/plugin_turtle_check.sh ${J6_PLUGIN_BUNDLE} urn:j6:organ "${J6_LV2_SPEC_DIR}"
                   $<$<BOOL:${J6_PRESETS_BUILT}>:${J6_PRESET_BUNDLE}>)
  set_tests_properties(plugin_turtle PROPERTIES SKIP_RETURN_CODE 77)
endif()
if(J6_PLUGIN_BUILT AND TARGET j6play)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(LILV QUIET IMPORTED_TARGET lilv-0)
  endif()
  if(LILV_FOUND)
    j6_gtest(plugin_lilv_test SOURCES plugin_lilv_test.cpp plugin_state_test.cpp plugin_flood_test.cpp plugin_preset_test.cpp plugin_midi_map_test.cpp plugin_alloc_hook.cpp plugin_score_midi.cpp
             LIBS PkgConfig::LILV PkgConfig::SAMPLERATE j6play_core j6_midi j6_performance j6_render_A)
    target_include_directories(plugin_lilv_test PRIVATE ${PROJECT_SOURCE_DIR}/plugin)
    target_compile_definitions(plugin_lilv_test PRIVATE
      J6_PLUGIN_BUNDLE_DIR="${J6_PLUGIN_BUNDLE}"
      J6PLAY_PROGRAM="$<TARGET_FILE:j6play>"
      J6_PLUGIN_SCORE="${CMAKE_CURRENT_LIST_DIR}/plugin/notes.txt"
      J6_PLUGIN_SONG="${PROJECT_SOURCE_DIR}/examples/ballad.mid"
      J6_PRESET_BUNDLE_DIR="${J6_PRESET_BUNDLE}"
      J6_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
    add_dependencies(plugin_lilv_test j6_lv2_bundle j6play)
    if(J6_PRESETS_BUILT)
      add_dependencies(plugin_lilv_test j6_lv2_presets)
    endif()
  else()
    message(STATUS "plugin_lilv_test left out: lilv not found (Debian package liblilv-dev; tools/deps.sh installs it)")
  endif()
endif()

# The plugin in a real host: jalv on JACK's dummy driver (tools/deps.sh
# live installs both); the script skips itself without them.  Not for a
# build under the sanitizers: jalv cannot load a plugin built with them.
# The example song reaches jalv through JACK from a small JACK client of
# the test's own (JACK's headers: Debian package libjack-jackd2-dev, which
# tools/deps.sh live installs); without it the test skips itself.
if(J6_PLUGIN_BUILT AND TARGET j6project AND TARGET j6play AND NOT J6_SANITIZE)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(JACK QUIET IMPORTED_TARGET jack)
  endif()
  set(_song_player "")
  if(JACK_FOUND)
    add_executable(plugin_jack_song plugin_jack_song.cpp)
    target_compile_options(plugin_jack_song PRIVATE -Wall -Wextra -Werror)
    target_link_libraries(plugin_jack_song PRIVATE j6play_core PkgConfig::JACK)
    set(_song_player $<TARGET_FILE:plugin_jack_song>)
  else()
    message(STATUS "plugin_jack_song left out: JACK's headers not found (Debian package libjack-jackd2-dev; tools/deps.sh live); plugin_jalv skips itself")
  endif()
  add_test(NAME plugin_jalv
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/plugin_jalv_check.sh ${CMAKE_BINARY_DIR}/lv2 $<TARGET_FILE:j6project>
                   $<TARGET_FILE:j6play> ${PROJECT_SOURCE_DIR}/examples/ballad.mid "${_song_player}")
  set_tests_properties(plugin_jalv PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()

# The emulated device plays the block schedule as j6play --blocks 64 does.
if(TARGET j6_device_run AND J6_DEVICE_CXX AND TARGET j6play)
  add_test(NAME device_blocks_match_j6play
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/device_blocks_check.sh $<TARGET_FILE:j6_device_run>
                   ${CMAKE_BINARY_DIR}/device-O2/device/j6_device_A.elf $<TARGET_FILE:j6play>
                   ${CMAKE_CURRENT_LIST_DIR}/plugin/device_blocks.txt)
endif()
