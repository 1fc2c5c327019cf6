# sawswitch: organ/saw oscillator switching and its round trip through a project.
j6_host_program(sawswitch SOURCES ${CMAKE_CURRENT_LIST_DIR}/sawswitch.cpp LIBS j6_performance j6_render_A)
