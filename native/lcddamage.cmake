# lcddamage: the LCD row-damage scenario with its strip-planning checks.
j6_host_program(lcddamage SOURCES ${CMAKE_CURRENT_LIST_DIR}/lcddamage.cpp LIBS j6_display)
