# Host programs that render through variant A.
foreach(_p legacyhash mixload pcmgold rockperc)
  j6_host_program(${_p} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${_p}.cpp LIBS j6_render_A)
endforeach()
