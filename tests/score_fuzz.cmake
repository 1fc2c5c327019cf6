# The score reader's fuzz harness (tests/fuzz/score_fuzz.cpp); tools/fuzz-score
# sets J6_SCORE_FUZZ.
if(NOT TARGET j6play_core)
  return()
endif()
j6_reader_fuzzer(score OPTION J6_SCORE_FUZZ
  SOURCES ${PROJECT_SOURCE_DIR}/player/score.cpp ${PROJECT_SOURCE_DIR}/fileio/printable.cpp
  LIBS j6_engine)
