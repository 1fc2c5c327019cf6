# The MIDI file reader's fuzz harness (tests/fuzz/midi_fuzz.cpp), with the
# score the song becomes; tools/fuzz-midi sets J6_MIDI_FUZZ.
if(NOT TARGET j6play_core)
  return()
endif()
j6_reader_fuzzer(midi OPTION J6_MIDI_FUZZ
  SOURCES ${PROJECT_SOURCE_DIR}/player/midi_file.cpp ${PROJECT_SOURCE_DIR}/player/midi_score.cpp
          ${PROJECT_SOURCE_DIR}/player/score.cpp ${PROJECT_SOURCE_DIR}/fileio/printable.cpp
  LIBS j6_midi j6_engine)
