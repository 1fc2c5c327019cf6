# otareplay: one update container against the update core on the emulated platform.
j6_host_program(otareplay SOURCES ${CMAKE_CURRENT_LIST_DIR}/otareplay.cpp LIBS j6_ota_emu j6_fileio)
install(TARGETS otareplay RUNTIME)
